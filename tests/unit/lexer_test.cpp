// Lexer: each case is a source text and the tokens it gives, in order, with
// the line count and the line for emitted code after each token. A token
// without a text of its own (operators, keywords, the end, unknown
// characters) must leave the previous token text in place.
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using LexerTest = ModuleTest;

// Compared as a pointer, so a null text means that the previous text is expected, which is not the
// same as expecting an empty one.
constexpr const char* kSame = nullptr;  // token_text stays as it was

// The two line numbers differ after a string that spans lines: line follows the characters read,
// while code_line moves when a line end is skipped between tokens.
struct Tok {
    int kind;
    const char* text;
    int line;       // the source's line number after the token
    int code_line;  // the lexer's code line after the token
};

// A fresh lexer reads input from its start, and tokens lists what each next_token call must give.
// The closing tkEOF entry also supplies the line number that the repeated calls at the end are
// checked against.
struct LexCase {
    const char* name;
    std::string input;
    std::vector<Tok> tokens;  // ends with tkEOF, which must then repeat
};

const std::vector<LexCase>& lex_cases() {
    static const std::vector<LexCase> cases = {
        {"keyword prefixes and case are names",
         "ifx if_ If if(",
         {{tkIDENTIFIER, "ifx", 1, 1},
          {tkIDENTIFIER, "if_", 1, 1},
          {tkIDENTIFIER, "If", 1, 1},
          {tkIF, kSame, 1, 1},
          {tkLPAREN, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"else at the very end", "else", {{tkELSE, kSame, 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"els at the very end", "els", {{tkIDENTIFIER, "els", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"one letter of a keyword at the end", "x r", {{tkIDENTIFIER, "x", 1, 1}, {tkIDENTIFIER, "r", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"every keyword, and words that go on",
         "if else while return print whilex returned print1 els_e iff WHILE wh",
         {{tkIF, kSame, 1, 1},
          {tkELSE, kSame, 1, 1},
          {tkWHILE, kSame, 1, 1},
          {tkRETURN, kSame, 1, 1},
          {tkPRINT, kSame, 1, 1},
          {tkIDENTIFIER, "whilex", 1, 1},
          {tkIDENTIFIER, "returned", 1, 1},
          {tkIDENTIFIER, "print1", 1, 1},
          {tkIDENTIFIER, "els_e", 1, 1},
          {tkIDENTIFIER, "iff", 1, 1},
          {tkIDENTIFIER, "WHILE", 1, 1},
          {tkIDENTIFIER, "wh", 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"keywords followed by operators",
         "while(return;print)",
         {{tkWHILE, kSame, 1, 1},
          {tkLPAREN, kSame, 1, 1},
          {tkRETURN, kSame, 1, 1},
          {tkSEMICOLON, kSame, 1, 1},
          {tkPRINT, kSame, 1, 1},
          {tkRPAREN, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"number then name", "12ab", {{tkNUMBER, "12", 1, 1}, {tkIDENTIFIER, "ab", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"names with digits and underscores", "_a1 a_2_ __",
         {{tkIDENTIFIER, "_a1", 1, 1}, {tkIDENTIFIER, "a_2_", 1, 1}, {tkIDENTIFIER, "__", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"comment to the line end",
         "a//b\nc",
         {{tkIDENTIFIER, "a", 1, 1}, {tkIDENTIFIER, "c", 2, 2}, {tkEOF, kSame, 2, 2}}},
        {"slash between names", "a/b",
         {{tkIDENTIFIER, "a", 1, 1}, {tkSLASH, kSame, 1, 1}, {tkIDENTIFIER, "b", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"no block comments", "/*", {{tkSLASH, kSame, 1, 1}, {tkSTAR, kSame, 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"slash as the last character", "a /", {{tkIDENTIFIER, "a", 1, 1}, {tkSLASH, kSame, 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a slash alone", "/", {{tkSLASH, kSame, 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a comment that ends the text", "a //", {{tkIDENTIFIER, "a", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"operator pairs take the longest first",
         "!== <> &&& ===",
         {{tkNE, kSame, 1, 1},
          {tkEQ, kSame, 1, 1},
          {tkLT, kSame, 1, 1},
          {tkGT, kSame, 1, 1},
          {tkANDAND, kSame, 1, 1},
          {tkAMP, kSame, 1, 1},
          {tkEQEQ, kSame, 1, 1},
          {tkEQ, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"every operator that may be doubled or followed by =",
         "| || ! != < <= > >= = == & &&",
         {{tkBAR, kSame, 1, 1},
          {tkOROR, kSame, 1, 1},
          {tkNOT, kSame, 1, 1},
          {tkNE, kSame, 1, 1},
          {tkLT, kSame, 1, 1},
          {tkLE, kSame, 1, 1},
          {tkGT, kSame, 1, 1},
          {tkGE, kSame, 1, 1},
          {tkEQ, kSame, 1, 1},
          {tkEQEQ, kSame, 1, 1},
          {tkAMP, kSame, 1, 1},
          {tkANDAND, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"an operator that may be doubled at the end", "a<", {{tkIDENTIFIER, "a", 1, 1}, {tkLT, kSame, 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"single-character operators without blanks",
         "*/-+,;()[]{}",
         {{tkSTAR, kSame, 1, 1},
          {tkSLASH, kSame, 1, 1},
          {tkMINUS, kSame, 1, 1},
          {tkPLUS, kSame, 1, 1},
          {tkCOMMA, kSame, 1, 1},
          {tkSEMICOLON, kSame, 1, 1},
          {tkLPAREN, kSame, 1, 1},
          {tkRPAREN, kSame, 1, 1},
          {tkLBRACKET, kSame, 1, 1},
          {tkRBRACKET, kSame, 1, 1},
          {tkLBRACE, kSame, 1, 1},
          {tkRBRACE, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"operators keep the text of the last name, number or string",
         "x = 5 ; \"s\" if",
         {{tkIDENTIFIER, "x", 1, 1},
          {tkEQ, kSame, 1, 1},
          {tkNUMBER, "5", 1, 1},
          {tkSEMICOLON, kSame, 1, 1},
          {tkSTRING, "s", 1, 1},
          {tkIF, kSame, 1, 1},
          {tkEOF, kSame, 1, 1}}},
        {"a name that ends the text keeps all its characters", "abc", {{tkIDENTIFIER, "abc", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a number that ends the text", "1234567", {{tkNUMBER, "1234567", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a string keeps its blanks", "\"ab c\"", {{tkSTRING, "ab c", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a string without its closing quote takes the rest", "x \"ab c", {{tkIDENTIFIER, "x", 1, 1}, {tkSTRING, "ab c", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a line end inside a string counts, the code line waits for a blank",
         "\"a\nb\" c",
         {{tkSTRING, "a\nb", 2, 1}, {tkIDENTIFIER, "c", 2, 2}, {tkEOF, kSame, 2, 2}}},
        {"a string over three lines, a token right after it",
         "\"a\n\nb\"z\nw",
         {{tkSTRING, "a\n\nb", 3, 1}, {tkIDENTIFIER, "z", 3, 1}, {tkIDENTIFIER, "w", 4, 4}, {tkEOF, kSame, 4, 4}}},
        {"comment text leaves the code line alone",
         "\"a\nb\"//c",
         {{tkSTRING, "a\nb", 2, 1}, {tkEOF, kSame, 2, 1}}},
        {"the line end after a comment sets the code line",
         "a\n\n\nb // c\nd",
         {{tkIDENTIFIER, "a", 1, 1}, {tkIDENTIFIER, "b", 4, 4}, {tkIDENTIFIER, "d", 5, 5}, {tkEOF, kSame, 5, 5}}},
        {"blank lines and a final line end",
         "\n\na\n\nb\n",
         {{tkIDENTIFIER, "a", 3, 3}, {tkIDENTIFIER, "b", 5, 5}, {tkEOF, kSame, 6, 6}}},
        {"comments on consecutive lines",
         "a // one\n// two\n   // three\nb",
         {{tkIDENTIFIER, "a", 1, 1}, {tkIDENTIFIER, "b", 4, 4}, {tkEOF, kSame, 4, 4}}},
        {"an empty text", "", {{tkEOF, kSame, 1, 1}}},
        {"only line ends", "\n\n\n", {{tkEOF, kSame, 4, 4}}},
        {"control characters are blanks", "a\t\v\f\r\x01" "b", {{tkIDENTIFIER, "a", 1, 1}, {tkIDENTIFIER, "b", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"bytes 128 to 254 between tokens are blanks",
         "a\x80\xA0\xFE" "b",
         {{tkIDENTIFIER, "a", 1, 1}, {tkIDENTIFIER, "b", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"bytes 128 to 254 inside a string are its text",
         "\"\xE9\x80\xFE\"",
         {{tkSTRING, "\xE9\x80\xFE", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a byte 255 where a token would start ends the text",
         "a \xFF b \n c",
         {{tkIDENTIFIER, "a", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a byte 255 ends a name",
         "ab\xFF" "cd",
         {{tkIDENTIFIER, "ab", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a byte 255 inside a comment ends it",
         "a // x \xFF\nb",
         {{tkIDENTIFIER, "a", 1, 1}, {tkEOF, kSame, 1, 1}}},
        {"a byte 255 inside a string closes it and reading goes on",
         "\"ab\xFF" "cd \"e\"",
         {{tkSTRING, "ab", 1, 1}, {tkIDENTIFIER, "cd", 1, 1}, {tkSTRING, "e", 1, 1}, {tkEOF, kSame, 1, 1}}},
    };
    return cases;
}

TEST_F(LexerTest, TokensLinesAndCodeLines) {
    for (const LexCase& c : lex_cases()) {
        SCOPED_TRACE(c.name);
        // Each row needs its own compilation, because line numbers, the code line and the token
        // text would otherwise carry over from the row before.
        restart();
        load_source(c.input);
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            const Tok& want = c.tokens[i];
            SCOPED_TRACE(testing::Message() << "token " << i + 1);
            // The text is copied before the call, since next_token may overwrite the characters
            // that text() points to.
            std::string before = lexer().text();
            lexer().next_token();
            EXPECT_EQ(lexer().kind(), want.kind);
            // A null want.text picks the copy made before the call; other texts are compared by
            // content. In the row with x = 5, the = must still report x and the semicolon must
            // still report 5.
            EXPECT_EQ(std::string(lexer().text()), want.text == kSame ? before : std::string(want.text));
            EXPECT_EQ(source().line_number(), want.line) << "line_number";
            EXPECT_EQ(lexer().code_line(), want.code_line) << "code_line";
        }
        ASSERT_EQ(c.tokens.back().kind, tkEOF);
        // Asking again after the end is allowed: the kind stays tkEOF and the line count does not
        // move on.
        for (int again = 0; again < 2; ++again) {
            lexer().next_token();
            EXPECT_EQ(lexer().kind(), tkEOF) << "the end repeats";
            EXPECT_EQ(source().line_number(), c.tokens.back().line);
        }
    }
}

// The characters that start no token: the lexer stays on them.
TEST_F(LexerTest, ACharacterThatStartsNoTokenIsUnknownOnEveryCall) {
    for (char c : std::string("#$%'.:?@\\^`~\x7F")) {
        SCOPED_TRACE(testing::Message() << "character " << static_cast<int>(c));
        restart();
        // name fills offsets 0 to 3 and the blank offset 4, so the character under test sits at
        // offset 5.
        load_source(std::string("name ") + c + " next");
        lexer().next_token();
        ASSERT_EQ(lexer().kind(), tkIDENTIFIER);
        // The calls give the same answer each time, because the character is not consumed. A loop
        // that reads until tkEOF would therefore not end on such a text; its caller has to stop at
        // tkUNKNOWN.
        for (int call = 0; call < 3; ++call) {
            lexer().next_token();
            EXPECT_EQ(lexer().kind(), tkUNKNOWN);
            EXPECT_STREQ(lexer().text(), "name");
            EXPECT_EQ(lexer().token_start(), 5);
            EXPECT_EQ(source().current(), static_cast<std::uint8_t>(c)) << "not consumed";
        }
    }
}

// Names, numbers and strings are tried at exactly 255 characters, one after another in a single
// source, so each long text must also replace the one before it completely. The quotes of the
// string are not counted: it takes 257 characters of source.
TEST_F(LexerTest, TokenTextsUpTo255CharactersAreAccepted) {
    const std::string name(255, 'n');
    const std::string digits(255, '7');
    const std::string text(255, 's');
    load_source(name + " " + digits + " \"" + text + "\" " + name);
    lexer().next_token();
    EXPECT_EQ(lexer().kind(), tkIDENTIFIER);
    EXPECT_EQ(std::string(lexer().text()), name);
    lexer().next_token();
    EXPECT_EQ(lexer().kind(), tkNUMBER);
    EXPECT_EQ(std::string(lexer().text()), digits);
    lexer().next_token();
    EXPECT_EQ(lexer().kind(), tkSTRING);
    EXPECT_EQ(std::string(lexer().text()), text);
    lexer().next_token();
    EXPECT_EQ(lexer().kind(), tkIDENTIFIER) << "a longest name at the end of the text";
    EXPECT_EQ(std::string(lexer().text()), name);
}

// The limit counts the token text, so the quoted case is 258 source characters with 256 of text.
// The 300-character case shows that a string without its closing quote is held to the limit too,
// and the 1000-character name that a much longer text ends the same way.
TEST_F(LexerTest, TokenTextsOf256CharactersOrMoreAreRefused) {
    const std::string refused[] = {
        std::string(256, 'n'),
        std::string(256, '7'),
        "\"" + std::string(256, 's') + "\"",
        "\"" + std::string(300, 's'),  // unclosed, up to the end
        std::string(1000, 'n') + " x",
    };
    for (const std::string& input : refused) {
        SCOPED_TRACE(input.substr(0, 3));
        restart();
        load_source(input);
        // The oversized token comes first, so one call must abort. The comparison is with the
        // whole text added to the report, so a second message would fail it as well.
        EXPECT_EQ(aborted_with([] { lexer().next_token(); }), "error token too long > 256 char\n");
    }
}

TEST_F(LexerTest, AnEmptyStringTextIsRefused) {
    // Three ways to a string without text: closed at once, cut off by the end of the source right
    // after the quote, and closed by byte 255.
    for (const char* input : {"\"\"", "x \"", "\"\xFF"}) {
        SCOPED_TRACE(input);
        restart();
        load_source(input);
        EXPECT_EQ(aborted_with([] {
                      // The second input gives the name x first, so its abort comes on the second
                      // call; the exception leaves the loop early in each case.
                      for (int i = 0; i < 3; ++i) lexer().next_token();
                  }),
                  "lex error token length = 0\n");
    }
}

TEST_F(LexerTest, LineStartsAfterAStringOverThreeLinesAreRecorded) {
    load_source("a \"one\ntwo\nthree\" b\nlast");
    while (lexer().kind() != tkEOF) lexer().next_token();
    EXPECT_EQ(source().line_number(), 4);
    EXPECT_STREQ(source().line_text(1), "a \"one");
    EXPECT_STREQ(source().line_text(2), "two");
    EXPECT_STREQ(source().line_text(3), "three\" b");
    EXPECT_STREQ(source().line_text(4), "last");
    EXPECT_EQ(source().line_text(5), nullptr);
}

}  // namespace
