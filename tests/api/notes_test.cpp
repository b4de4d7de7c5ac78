// The learner notes of small programs, each worked out by hand from the
// code the compiler emits for it: which line each instruction carries,
// which frame word a local reads, which data address an index reaches.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "driver/api.h"

namespace {

// One program and the notes it must give, in the order the compiler returns them; an empty list
// means that no note may appear.
struct NoteCase {
    const char* title;
    std::string source;
    std::vector<compiler::Note> notes;
};

// This and the two strings below must stay above kCases: globals of one file are constructed in
// order, and the table is built by joining pieces onto them.
const std::string kUnassigned =
    " before anything is assigned to it: its frame word holds what an earlier call (of any function) left at that "
    "address, 0 if no call used it yet.";
// Stands alone when the operand is no literal; for a literal the row puts its value in front, as
// in !1 = -2 and !0 = -1.
const std::string kComplement =
    "! is the bitwise complement here, not a logical not: it turns a truth value 1 into -2 and 0 into -1, and both are "
    "true. To test that something is false, compare it with 0, as in (a < b) == 0.";
const std::string kBackslash = ", a backslash and the character after it: in a string only \\n stands for something (a line end).";

// The array rows follow from globals lying in order of declaration: with a[2] and c[3], a takes
// words 0 and 1 and c words 2 to 4, so a[3] is word 3, which is c[1].
const NoteCase kCases[] = {
    {"nothing to note", "main(){\n  i = 0;\n  while (i < 3) { print(i, \"\\n\"); i = i + 1; }\n  x = !i;\n}\n", {}},
    {"read before assignment", "main(){\n  x = 1;\n  print(s);\n}\n", {{3, "s is read on line 3" + kUnassigned}}},
    {"read in its own assignment", "main(){\nx = x + 1;\n}\n", {{2, "x is read on line 2" + kUnassigned}}},
    {"two on one line", "main(){\na = b + c;\n}\n",
     {{2, "b and c are read on line 2 before anything is assigned to them: their frame words hold what earlier calls "
          "(of any function) left at those addresses, 0 where no call used them yet."}}},
    {"read once noted once", "main(){\nwhile (i < 3)\ni = i + 1;\n}\n", {{2, "i is read on line 2" + kUnassigned}}},
    {"parameters and taken addresses are assigned", "f(p){return p;}\nmain(){p = &x; *p = 1; print(x, f(1));}\n", {}},
    {"complement of literals and comparisons", "main(){\nx = !1;\ny = !(x < 2);\nz = !(!x) + !0;\n}\n",
     {{2, "!1 is -2, which is true. " + kComplement},
      {3, kComplement},
      {4, "!0 is -1, which is true. " + kComplement}}},
    {"index reaching a scalar", "a[5];\nb;\nmain(){\nx = a[5];\n}\n",
     {{4, "a[5] is past the end of a (5 words): it is the word of b."}}},
    {"index reaching another array", "a[2]; c[3];\nmain(){\nc[0] = a[3];\na[2] = 1;\n}\n",
     {{3, "a[3] is past the end of a (2 words): it is c[1]."},
      {4, "a[2] is past the end of a (2 words): it is c[0]."}}},
    {"index past every global", "a[1];\nmain(){\nx = a[1] + a[1 + 4];\n}\n",
     {{3, "a[1] is past the end of a (1 word): it is past the last global variable."}}},
    {"backslashes in strings", "main(){\nprint(\"a\\tb\\n\");\nprint(\"\\q \\\\ \\t\");\n}\n",
     {{2, "\\t is printed as it is" + kBackslash}, {3, "\\q, \\\\ and \\t are printed as they are" + kBackslash}}},
    {"backslash before a quote", "main(){\nprint(\"say \\\", \"hi\");\n}\n",
     {{2, "A backslash does not escape a quote here: the string ends at the quote right after the backslash."}}},
    {"function defined twice", "f(){return 1;}\nf(){return 2;}\nmain(){f();}\nf(){return 3;}\n",
     {{2, "f is defined twice (first on line 1)."}, {4, "f is defined twice (first on line 1)."}}},
    {"causes of one line in order", "a[1];\nf(){return 1;}\nf(){x = !(a[1] < y);}\nmain(){f();}\n",
     {{3, "f is defined twice (first on line 2)."},
      {3, "y is read on line 3" + kUnassigned},
      {3, kComplement},
      {3, "a[1] is past the end of a (1 word): it is past the last global variable."}}},
    {"no notes without a finished parse", "main(){\nx = !1\n}\n", {}},
};

class NotesTest : public ::testing::TestWithParam<NoteCase> {};

// Compares line and text of each note by position, so a right note in the wrong order fails too.
TEST_P(NotesTest, NotesWhatTheLearnerMayNotExpect) {
    const NoteCase& c = GetParam();
    compiler::Result r = compiler::compile_source(c.source, "prog.c");
    // Must be an ASSERT: the loop indexes r.notes up to the expected size and would read past the
    // end of a shorter list. The compiler's output is shown because a program that does not parse
    // has no notes.
    ASSERT_EQ(r.notes.size(), c.notes.size()) << r.stdout_text;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
        EXPECT_EQ(r.notes[i].line, c.notes[i].line) << i;
        EXPECT_EQ(r.notes[i].text, c.notes[i].text) << i;
    }
}

// Test names may hold letters, digits and underscores, so "two on one line" becomes
// "two_on_one_line". Titles that differ just in punctuation would collide.
std::string title_of(const ::testing::TestParamInfo<NoteCase>& info) {
    std::string name;
    // The cast is needed because std::isalnum is undefined for a negative char.
    for (const char* p = info.param.title; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, NotesTest, ::testing::ValuesIn(kCases), title_of);

}  // namespace
