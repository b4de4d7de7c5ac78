// A small strict JSON reader and writer. The reader takes UTF-8 text and
// builds a tree of values, each with the line and column where it begins
// (both from 1; a column counts characters, not bytes); any departure from
// the JSON grammar (a trailing comma, a comment, a lone surrogate, a
// duplicate key, a control character in a string, text after the value,
// invalid UTF-8) is an error naming its line and column. Strings hold UTF-8;
// numbers keep their text. The writer prints a value with two blanks of
// indentation per level, members in their order, and only ASCII: every
// character outside the printable ASCII range is escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

enum class Kind { null, boolean, number, string, array, object };

struct Value {
    Kind kind = Kind::null;
    bool boolean = false;
    std::string text;   // string: its UTF-8 text; number: its text as written
    std::vector<Value> items;                            // array
    std::vector<std::pair<std::string, Value>> members;  // object, in their order
    int line = 0, column = 0;  // where the value begins in the text read

    // The member named key of an object, or nullptr.
    const Value* find(std::string_view key) const;

    static Value make_string(std::string utf8);
    static Value make_bool(bool b);
    static Value make_number(std::int64_t n);
    static Value make_array();
    static Value make_object();
    // Appends a member to an object (no check for duplicates).
    Value& add(std::string key, Value value);
};

struct ParseError {
    int line = 0, column = 0;
    std::string message;  // e.g. "expected ':' after the key"
    // "line 3, column 7: expected ':' after the key"
    std::string text() const;
};

// Objects and arrays may nest this deep; deeper is an error.
constexpr int max_depth = 100;

// Reads a whole JSON text; on failure returns nothing and sets error.
std::optional<Value> parse(std::string_view text, ParseError& error);

// The value as text, ending in a line end.
std::string write(const Value& value);

// The string value that stands for bytes: each byte one character
// U+0000 to U+00FF, in UTF-8.
std::string bytes_to_utf8(std::string_view bytes);

// The reverse: the bytes of a UTF-8 text whose characters are all at most
// U+00FF; nothing when one is above (or the text is not UTF-8).
std::optional<std::string> utf8_to_bytes(std::string_view utf8);

// Whether bytes are valid UTF-8; when they are not, `at` is the offset of
// the first byte that cannot begin or continue a character.
bool valid_utf8(std::string_view bytes, std::size_t* at = nullptr);

}  // namespace json
