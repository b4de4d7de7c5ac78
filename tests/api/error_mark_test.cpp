// Where a fatal error marks the source: for a missing token, just after the
// token before the one the compile stopped at; for a refused token, the
// token itself. Every place worked out by counting the bytes of the source.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "driver/api.h"

namespace {

using base::MarkKind;

struct MarkCase {
    const char* title;
    std::string source;
    std::string stdout_text;
    MarkKind kind;
    int line, column, offset, length;
};

const MarkCase kCases[] = {
    // The ";" belongs after "1" on line 1, not on the line of "print".
    {"semicolon before blank line and comment", "main(){x = 1\n\n// c\nprint(x);}",
     "line 4 near '1' : missing tkSEMICOLON\n", MarkKind::expected_after_previous, 1, 13, 12, 0},
    {"semicolon on an indented line", "main(){\n  x=1\n}", "line 3 near '1' : missing tkSEMICOLON\n",
     MarkKind::expected_after_previous, 2, 6, 13, 0},
    {"parenthesis left open", "main(){x=(1;}", "line 1 near '1' : missing tkRPAREN\n",
     MarkKind::expected_after_previous, 1, 12, 11, 0},
    {"print without its parenthesis", "main(){print(\"a\";}", "line 1 near 'a' : missing tkRPAREN\n",
     MarkKind::expected_after_previous, 1, 17, 16, 0},
    {"parenthesis after if", "main(){if x}", "line 1 near 'x' : missing tkLPAREN\n",
     MarkKind::expected_after_previous, 1, 10, 9, 0},
    {"name after &", "main(){x=&1;}", "line 1 near '1' : missing tkIDENTIFIER\n",
     MarkKind::expected_after_previous, 1, 11, 10, 0},
    {"brace at the end of the text", "main(){x=1;", "line 1 near '1' : missing tkRBRACE\n",
     MarkKind::expected_after_previous, 1, 12, 11, 0},
    // An unterminated string runs to the end of the text, where ")" belongs.
    {"unterminated string", "main(){print(\"ab", "line 1 near 'ab' : missing tkRPAREN\n",
     MarkKind::expected_after_previous, 1, 17, 16, 0},
    {"unterminated string over two lines", "main(){print(\"ab\ncd", "line 2 near 'ab\ncd' : missing tkRPAREN\n",
     MarkKind::expected_after_previous, 2, 3, 19, 0},
    {"256-character name", "main(){" + std::string(256, 'x') + "=1;}", "error token too long > 256 char\n",
     MarkKind::at_token, 1, 8, 7, 256},
    {"empty string", "main(){print(\"\");}", "lex error token length = 0\n", MarkKind::at_token, 1, 14, 13, 2},
    {"quote at the end of the text", "main(){\nprint(\"", "lex error token length = 0\n", MarkKind::at_token, 2, 7, 14, 1},
    {"syntax error", "main(){x=;}", "line 1 near 'x' : syntax\n", MarkKind::none, 0, 0, 0, 0},
    {"no error", "main(){x=1;}", "", MarkKind::none, 0, 0, 0, 0},
};

class ErrorMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ErrorMarkTest, MarksWhereTheLearnerMustAct) {
    const MarkCase& c = GetParam();
    compiler::Result r = compiler::compile_source(c.source, "prog.c");
    EXPECT_EQ(r.stdout_text, c.stdout_text);
    EXPECT_EQ(r.error_mark.kind, c.kind);
    EXPECT_EQ(r.error_mark.line, c.line);
    EXPECT_EQ(r.error_mark.column, c.column);
    EXPECT_EQ(r.error_mark.offset, c.offset);
    EXPECT_EQ(r.error_mark.length, c.length);
}

std::string title_of(const ::testing::TestParamInfo<MarkCase>& info) {
    std::string name;
    for (const char* p = info.param.title; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sources, ErrorMarkTest, ::testing::ValuesIn(kCases), title_of);

}  // namespace
