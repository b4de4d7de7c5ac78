// The exercise reader on a table of broken exercises, and the checker in
// memory on small submissions, one for each way a case can pass or fail;
// the expected words are worked out from the rules of the checker and the
// machines.
#include <gtest/gtest.h>

#include <string>

#include "check/checker.h"
#include "check/exercise.h"

namespace {

using checker::check_submission;
using checker::Exercise;
using checker::read_exercise;

// An exercise of one case whose fields are `case_fields` (JSON members).
std::string one_case(const std::string& case_fields) {
    // The text before the fields is 53 characters long, the case's "{" being column 53, so the
    // fields begin at column 54. The columns expected below count on this: in "name": "" the value
    // stands at 54 + 8 = 62. Changing the prefix moves them.
    return R"({"title": "t", "text": "", "starter": "", "cases": [{)" + case_fields + "}]}";
}

// Reads an exercise that must be valid. A refusal fails the test with the reader's message and
// gives back an empty Exercise, so the empty optional is not dereferenced.
Exercise exercise_of(const std::string& text) {
    std::string error;
    auto e = read_exercise(text, error);
    EXPECT_TRUE(e) << error;
    return e ? *e : Exercise{};
}

TEST(ReadExercise, TakesEveryFieldWithItsDefaults) {
    const Exercise e = exercise_of(
        R"({"title": "Sum", "text": "Add.\n", "starter": "s", "solution": "\u00e9", "cases": [)"
        R"({"name": "a", "main": "m", "output": "1\r\n"},)"
        R"({"name": "b", "main": "", "output": "", "steps": 7, "hidden": true, "score": 3}]})");
    EXPECT_EQ(e.title, "Sum");
    EXPECT_EQ(e.text, "Add.\n");
    EXPECT_EQ(e.solution, std::string("\xE9"));  // one character, one byte
    // An ASSERT, since the lines below index both cases.
    ASSERT_EQ(e.cases.size(), 2u);
    // The carriage return must survive reading, because outputs are compared byte by byte.
    EXPECT_EQ(e.cases[0].output, "1\r\n");
    // Case "a" leaves out steps, hidden and score, so these three checks pin the defaults; case
    // "b" sets all three to other values.
    EXPECT_EQ(e.cases[0].steps, 50'000'000u);
    EXPECT_FALSE(e.cases[0].hidden);
    EXPECT_EQ(e.cases[0].score, 1);
    EXPECT_EQ(e.cases[1].steps, 7u);
    EXPECT_TRUE(e.cases[1].hidden);
    EXPECT_EQ(e.cases[1].score, 3);
}

// A text to refuse and the full message, position included.
struct Broken {
    std::string text;
    const char* error;
};

// A missing field is reported where its object begins, a wrong or unknown one where its value
// begins: "level" stands at column 56, but the error names column 65, where its 1 is. Two rows
// also fix which fault comes first: the bad title is reported before the bad case, and the unknown
// "level" before the empty "cases".
TEST(ReadExercise, RefusesBrokenExercisesNamingWhere) {
    const Broken broken[] = {
        {"[]", "line 1, column 1: an exercise must be an object"},
        {R"({"title": "t"})", "line 1, column 1: the exercise has no \"text\""},
        {R"({"title": "t", "text": "", "starter": "", "cases": []})",
         "line 1, column 52: \"cases\" must be an array of at least one case"},
        {R"({"title": "t", "text": "", "starter": "", "cases": [1]})", "line 1, column 53: a case must be an object"},
        {R"({"title": "a\tb", "text": "", "starter": "", "cases": [1]})",
         "line 1, column 11: \"title\" must be one line without control characters"},
        {R"({"title": "t", "text": "", "starter": "", "cases": [], "level": 1})",
         "line 1, column 65: \"level\" is no field of an exercise"},
        {one_case(R"("name": "a", "main": "m")"), "line 1, column 53: the case has no \"output\""},
        {one_case(R"("name": "", "main": "m", "output": "")"), "line 1, column 62: \"name\" must not be empty"},
        {one_case(R"("name": "a", "main": "\u0100", "output": "")"),
         "line 1, column 75: \"main\" holds a character above \\u00ff, which is no byte"},
        {one_case(R"("name": "a", "main": "", "output": 5)"), "line 1, column 89: \"output\" must be a string"},
        {one_case(R"("name": "a", "main": "", "output": "", "steps": 0)"),
         "line 1, column 102: \"steps\" must be a whole number from 1 to 1000000000000"},
        {one_case(R"("name": "a", "main": "", "output": "", "steps": 1.5)"),
         "line 1, column 102: \"steps\" must be a whole number from 1 to 1000000000000"},
        {one_case(R"("name": "a", "main": "", "output": "", "hidden": 1)"),
         "line 1, column 103: \"hidden\" must be true or false"},
        {one_case(R"("name": "a", "main": "", "output": "", "score": 1000001)"),
         "line 1, column 102: \"score\" must be a whole number from 0 to 1000000"},
        {one_case(R"("name": "a", "main": "", "output": "", "hiden": true)"),
         "line 1, column 102: \"hiden\" is no field of a case"},
        {R"({"title": "t", "text": "", "starter": "", "cases": [{"name": "a", "main": "", "output": ""}, )"
         R"({"name": "a", "main": "", "output": ""}]})",
         "line 1, column 103: two cases are named \"a\""},
        {"{\"title\": 1,}", "line 1, column 13: expected a key in double quotes, but '}' is unexpected"},
    };
    for (const Broken& b : broken) {
        std::string error;
        // The table has no titles, so the text itself names the row that failed.
        EXPECT_FALSE(read_exercise(b.text, error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
    }
}

// fact(n) with three cases: the third one hidden, with a small step limit.
const char* const fact_exercise = R"x({"title": "Factorial", "text": "", "starter": "", "cases": [
  {"name": "fact(1)", "main": "main() { print(fact(1), \"\\n\"); }", "output": "1\r\n"},
  {"name": "fact(5)", "main": "main() { print(fact(5), \"\\n\"); }", "output": "120\r\n", "score": 2},
  {"name": "all", "main": "main() { i = 0; while (i < 4) { print(fact(i), \" \"); i = i + 1; } }",
   "output": "1 1 2 6 ", "steps": 2000, "hidden": true}]})x";

// Has a main of its own that prints 7. The expected outputs hold no 7, so the test also shows that
// the case's main is the one that runs.
const char* const correct = "fact(n) {\n  if (n < 2) return 1;\n  return n * fact(n - 1);\n}\nmain() { print(7); }\n";

TEST(CheckSubmission, PassesACorrectSubmissionOnBothMachines) {
    const Exercise e = exercise_of(fact_exercise);
    const auto r = check_submission(e, correct);
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(r.reason, "");
    ASSERT_EQ(r.cases.size(), 3u);
    EXPECT_EQ(r.cases_passed(), 3);
    // The cases weigh 1, 2 and 1, the first and third by default, which makes 4.
    EXPECT_EQ(r.score(), 4);
    EXPECT_EQ(r.max_score(), 4);
    // Each machine's output is kept apart, and both must match for the case to pass.
    EXPECT_EQ(r.cases[1].t3.output, "120\r\n");
    EXPECT_EQ(r.cases[1].icode.output, "120\r\n");
    EXPECT_EQ(r.cases[1].score, 2);
    EXPECT_EQ(r.first_failure(), "");
}

// A submission, the number of cases it still passes and the words for the first one it fails.
struct Failing {
    const char* name;
    std::string submission;
    int passed;
    const char* first_failure;
};

// In "wrong output" fact(5) is 5+4+3+2+1 = 15, which leaves "120" at byte 2; fact(1) is still 1,
// so one case passes. The two hidden rows go wrong for n = 0 alone, which just the third case
// calls, so two pass and the message shows neither program nor output.
TEST(CheckSubmission, PutsTheFirstFailureInWords) {
    const Exercise e = exercise_of(fact_exercise);
    // Byte positions count from 1. The NUL row gives its length, 21 characters and the NUL,
    // because a string built from the bare literal would end before it.
    const Failing failing[] = {
        {"wrong output", "fact(n) { if (n < 2) return 1; return n + fact(n - 1); }", 1,
         "case \"fact(5)\": prints \"15\\r\\n\" where \"120\\r\\n\" is expected (first difference at byte 2)"},
        {"nothing printed", "fact(n) { return 0; }\nmain() { }", 0,
         "case \"fact(1)\": prints \"0\\r\\n\" where \"1\\r\\n\" is expected (first difference at byte 1)"},
        {"hidden case wrong", "fact(n) { if (n == 0) return 7; if (n < 2) return 1; return n * fact(n - 1); }", 2,
         "case \"all\": does not print the expected output"},
        {"hidden case endless", "fact(n) { while (n == 0) n = n; if (n < 2) return 1; return n * fact(n - 1); }", 2,
         "case \"all\": did not end within 2000 steps: an endless loop?"},
        {"division by zero", "fact(n) { return n / 0; }", 0, "case \"fact(1)\": division by zero"},
        {"never defined", "fact(n) { return g(n); }", 0,
         "case \"fact(1)\": calls a function that is never defined"},
        {"does not compile", "fact(n) {\n  r = 1\n  return r;\n}\n", 0,
         "does not compile: line 3 near '1' : missing tkSEMICOLON"},
        {"two parameters", "fact(a, b) { return 1; }\n", 0,
         "case \"fact(1)\": does not compile together with this case's program: line 3 near '1' : "
         "incorrect number of arguments"},
        {"NUL byte", std::string("fact(n) { return 1; }\0", 22), 0, "is not text: it holds a NUL byte (byte 22)"},
        {"not UTF-8", "fact(n) { print(\"\xE9\"); }", 0, "is not text: it is not UTF-8 (byte 18)"},
    };
    for (const Failing& f : failing) {
        // The exercise is read once and shared by the rows; each submission is checked afresh.
        const auto r = check_submission(e, f.submission);
        EXPECT_FALSE(r.passed) << f.name;
        EXPECT_EQ(r.cases_passed(), f.passed) << f.name;
        EXPECT_EQ(r.first_failure(), f.first_failure) << f.name;
    }
}

TEST(CheckSubmission, NamesTheMachineThatFailsAlone) {
    // The icode machine adds the value g had before the call, the target
    // the value after it.
    const Exercise e = exercise_of(one_case(R"("name": "g", "main": "main() { print(f()); }", "output": "2")"));
    // f sets g to 1 and side sets it to 10 and returns 1. With the old g the sum is 1 + 1 = 2, as
    // expected; with the new one it is 10 + 1 = 11.
    const auto r = check_submission(e, "g;\nside() { g = 10; return 1; }\nf() { g = 1; return g + side(); }\n");
    EXPECT_EQ(r.cases[0].icode.output, "2");
    // The machine is named because the other one passed; where both fail alike, as in the table
    // above, no name is given.
    EXPECT_EQ(r.first_failure(), "case \"g\": t3: prints \"11\" where \"2\" is expected (first difference at byte 1)");
}

TEST(CheckSubmission, ShowsALongOutputAroundItsFirstDifference) {
    // 70 bytes, 0 to 9 over and over; the expected output differs at byte 30
    // (index 29), so 20 bytes before it and 40 in all are shown
    std::string expected;
    // The program prints the same digits, i - i / 10 * 10 being the last digit of i: 37 - 3 * 10 =
    // 7.
    for (int i = 0; i < 70; ++i) expected += static_cast<char>('0' + i % 10);
    // Index 29 held a 9, so the two texts differ in this one byte.
    expected[29] = '0';
    const Exercise e = exercise_of(one_case(
        R"("name": "n", "main": "main() { i = 0; while (i < 70) { print(i - i / 10 * 10); i = i + 1; } }", )"
        R"("output": ")" + expected + "\""));
    // An empty submission will do, since this case's main calls nothing from it.
    const auto r = check_submission(e, "");
    // The window runs from index 9, a 9, to index 48, an 8. The dots stand outside the quotes, so
    // they cannot be taken for output.
    EXPECT_EQ(r.first_failure(),
              "case \"n\": prints ...\"9012345678901234567890123456789012345678\"... where "
              "...\"9012345678901234567800123456789012345678\"... is expected (first difference at byte 30)");
}

// secret takes one argument and the hidden main passes two, so the submission compiles alone but
// not with the case. For a visible case the compiler's message would follow; here it is held back,
// as it can quote the hidden program.
TEST(CheckSubmission, HidesTheMessageOfAHiddenCasesProgram) {
    const Exercise e = exercise_of(one_case(R"("name": "h", "main": "main() { secret(1, 2); }", "output": "", "hidden": true)"));
    const auto r = check_submission(e, "secret(a) { }\n");
    EXPECT_EQ(r.first_failure(), "case \"h\": does not compile together with this case's program");
}

// The second argument is the step limit, which appears in the words for status 8. Status 11 has no
// words of its own and shows the fallback.
TEST(StatusWords, NamesEveryStatusOfTheMachines) {
    const std::pair<int, const char*> words[] = {
        {2, "a file cannot be read"},
        {3, "the assembly text cannot be read: the compiler could not translate the program"},
        {4, "a bad object file"},
        {5, "calls a function that is never defined"},
        {6, "division by zero"},
        {7, "a memory word outside memory"},
        {8, "did not end within 50 steps: an endless loop?"},
        {9, "a pop from an empty stack"},
        {10, "control goes where no instruction is"},
        {11, "ended with status 11"},
    };
    for (const auto& [status, text] : words) EXPECT_EQ(checker::status_words(status, 50), text) << status;
}

TEST(QuoteBytes, EscapesWhatIsNotPrintableAscii) {
    // The length 9 keeps the NUL in the string. Quote, backslash, CR, LF and tab get short
    // escapes; the other three bytes become \x and two upper-case digits. The surrounding quotes
    // are part of the result.
    EXPECT_EQ(checker::quote_bytes(std::string("a\"\\\r\n\t\0\x7F\xE9", 9)), R"("a\"\\\r\n\t\x00\x7F\xE9")");
}

}  // namespace
