// The JSON reader on a table of texts: each valid one read and written
// back (the writer's form worked out by hand), each invalid one with the
// line, column and words of its error.
#include <gtest/gtest.h>

#include <string>

#include "check/json.h"

namespace {

// A text and what the writer must make of it, which need not be the same text.
struct Valid {
    const char* text;
    const char* written;
};

// Numbers come back as they were spelled, so 1E-2 stays 1E-2, while \/ loses its backslash. The
// writer indents by two spaces, keeps empty arrays and objects on one line and ends with a line
// feed.
const Valid valid_texts[] = {
    {"null", "null\n"},
    {" true ", "true\n"},
    {"\tfalse\r\n", "false\n"},
    {"0", "0\n"},
    {"-12.5e+3", "-12.5e+3\n"},
    {"1E-2", "1E-2\n"},
    {"[]", "[]\n"},
    {"{}", "{}\n"},
    {"[1, [2], {}]", "[\n  1,\n  [\n    2\n  ],\n  {}\n]\n"},
    {"{\"a\": {\"b\": null}}", "{\n  \"a\": {\n    \"b\": null\n  }\n}\n"},
    {R"("\" \\ \/ \b \f \n \r \t")", R"("\" \\ / \b \f \n \r \t")" "\n"},
    // \u escapes: control characters and non-ASCII are written as \u again
    {R"("\u0000\u001F\u007f\u00e9")", R"("\u0000\u001f\u007f\u00e9")" "\n"},
    // a surrogate pair is one character, written back as the pair
    {R"("\ud83d\ude00")", R"("\ud83d\ude00")" "\n"},
    // UTF-8 in the text is read as its characters
    {"\"\xC3\xA9\xE2\x82\xAC\"", R"("\u00e9\u20ac")" "\n"},
};

TEST(JsonReader, ReadsValidTextsAndWritesThemBack) {
    for (const Valid& v : valid_texts) {
        json::ParseError error;
        const auto value = json::parse(v.text, error);
        // An ASSERT, because the next line dereferences the value.
        ASSERT_TRUE(value) << v.text << ": " << error.text();
        EXPECT_EQ(json::write(*value), v.written) << v.text;
    }
}

// A text to refuse and the whole message, with line and column counted from 1.
struct Invalid {
    const char* text;
    const char* error;
};

const Invalid invalid_texts[] = {
    {"", "line 1, column 1: expected a value, but the text ends"},
    {"   ", "line 1, column 4: expected a value, but the text ends"},
    {"nul", "line 1, column 4: expected null, but the text ends"},
    {"True", "line 1, column 1: expected a value, but 'T' is unexpected"},
    {"[1,]", "line 1, column 4: expected a value, but ']' is unexpected"},
    {"[1 2]", "line 1, column 4: expected ',' or ']' after an item, but '2' is unexpected"},
    {"{\"a\" 1}", "line 1, column 6: expected ':' after the key, but '1' is unexpected"},
    {"{\"a\": 1,}", "line 1, column 9: expected a key in double quotes, but '}' is unexpected"},
    {"{a: 1}", "line 1, column 2: expected a key in double quotes, but 'a' is unexpected"},
    {"{\"a\": 1\n \"b\": 2}", "line 2, column 2: expected ',' or '}' after a member, but '\"' is unexpected"},
    {"{\"a\": 1,\n  \"a\": 2}", "line 2, column 3: the key \"a\" appears twice"},
    {"1 2", "line 1, column 3: text after the value: '2'"},
    {"// no\n1", "line 1, column 1: expected a value, but '/' is unexpected"},
    {"01", "line 1, column 2: a number does not begin with 0 followed by a digit"},
    {"-", "line 1, column 2: expected a digit in the number, but the text ends"},
    {"1.", "line 1, column 3: expected a digit after the decimal point, but the text ends"},
    {"1e+", "line 1, column 4: expected a digit in the exponent, but the text ends"},
    {".5", "line 1, column 1: expected a value, but '.' is unexpected"},
    {"\"abc", "line 1, column 5: the text ends inside a string"},
    {"\"a\nb\"", "line 1, column 3: a control character U+000A inside a string (write it as an escape)"},
    {R"("\x")", "line 1, column 2: \\x is no escape"},
    {R"("\u12G4")", "line 1, column 6: expected four hexadecimal digits after \\u, but 'G' is unexpected"},
    {R"("\udc00")", "line 1, column 2: a low surrogate without a high one before it"},
    {R"("\ud800x")", "line 1, column 2: a high surrogate without a low one after it"},
    {R"("\ud800\u0041")", "line 1, column 2: a high surrogate without a low one after it"},
    // columns count characters: the euro sign is one
    {"[\"\xE2\x82\xAC\", x]", "line 1, column 7: expected a value, but 'x' is unexpected"},
    {"[\"\xC3\x28\"]", "line 1, column 3: the text is not UTF-8"},
    {"\xEF\xBB\xBF{}", "line 1, column 1: expected a value, but U+FEFF is unexpected"},
    {"\n\n  \xED\xA0\x80", "line 3, column 3: the text is not UTF-8"},
};

TEST(JsonReader, RefusesInvalidTextsNamingLineAndColumn) {
    for (const Invalid& v : invalid_texts) {
        json::ParseError error;
        EXPECT_FALSE(json::parse(v.text, error)) << v.text;
        EXPECT_EQ(error.text(), v.error) << v.text;
    }
}

// Tries both sides of the limit: 101 levels are refused and 100 are read.
TEST(JsonReader, RefusesNestingDeeperThanItsLimit) {
    json::ParseError error;
    // The error is raised at the bracket that goes too deep, the 101st, hence column 101. The
    // closing brackets are there so that depth is the one thing wrong with the text.
    const std::string deep(json::max_depth + 1, '[');
    EXPECT_FALSE(json::parse(deep + std::string(json::max_depth + 1, ']'), error));
    EXPECT_EQ(error.text(), "line 1, column 101: arrays and objects nest deeper than 100 levels");
    const std::string limit(json::max_depth, '[');
    EXPECT_TRUE(json::parse(limit + std::string(json::max_depth, ']'), error)) << error.text();
}

// The exercise reader's messages name such positions, so they must point at the value and not at
// its key.
TEST(JsonReader, KeepsPositionsOfValues) {
    json::ParseError error;
    const auto value = json::parse("{\n  \"a\": [1,\n    \"x\"]\n}", error);
    ASSERT_TRUE(value);
    const json::Value* a = value->find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->line, 2);
    // The key begins at column 3; the "[" follows two spaces, "a", a colon and a space, at column
    // 8.
    EXPECT_EQ(a->column, 8);
    EXPECT_EQ(a->items[1].line, 3);
    EXPECT_EQ(a->items[1].column, 5);
}

// Bytes 0 to 127 stay one byte and 128 to 255 become two, so the 256 bytes give 128 + 256 = 384.
TEST(JsonBytes, MapsEachByteToOneCharacterAndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string text = json::bytes_to_utf8(all);
    // The bytes before 0x41 take one byte each, so "A" keeps its index.
    EXPECT_EQ(text.substr(0x41, 1), "A");
    // The last byte, 0xFF, becomes U+00FF, which is C3 BF in UTF-8.
    EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xBF");
    EXPECT_EQ(json::utf8_to_bytes(text), all);
    // The first character above U+00FF has no byte to stand for it, so the whole conversion fails.
    EXPECT_FALSE(json::utf8_to_bytes("\xC4\x80"));  // U+0100
    EXPECT_EQ(json::write(json::Value::make_string(json::bytes_to_utf8("\r\n\xFF"))), "\"\\r\\n\\u00ff\"\n");
}

}  // namespace
