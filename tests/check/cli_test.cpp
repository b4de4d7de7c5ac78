// compile-check as a program: run/ holds an exercise (fact(n), three
// cases, the third hidden, each with a small step limit) and submissions
// (correct, wrong, not compiling, endless, binary, and a directory of two
// with a file that is no submission). They are copied into a fresh
// temporary directory, the real binary runs there, and its table, its JSON
// and JUnit files are compared byte for byte with expected/ (worked out by
// hand); the submissions must be as they were. Then the exit statuses of a
// broken exercise, a failing solution and bad command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

// The tests just read from here; the compiler check runs on copies, so a run cannot alter the
// fixtures.
const fs::path cases_dir = fs::path(CHECK_CASES_DIR);

// A missing file fails the test by name and counts as empty, so the comparison after it still
// runs.
std::string expected(const std::string& name) {
    const auto bytes = support::read_file(cases_dir / "expected" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// Runs the binary with dir as its working directory, which is why the tests can pass bare names
// such as "good.c". args is taken by value, so putting the program in front leaves the caller's
// list alone.
support::ProcessResult check(const support::TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), CHECK_BINARY);
    return support::run_process(dir.path(), args);
}

TEST(CompileCheck, ChecksSubmissionsAndWritesItsReports) {
    support::TempDir dir("compile-check");
    fs::copy(cases_dir / "run", dir.path(), fs::copy_options::recursive);
    // Taken after the copy and before the run, so a later difference can come from the run alone.
    const support::Tree before = support::list_tree(dir.path());
    // Uses both spellings of an option, "--json FILE" and "--junit=FILE", and passes a directory
    // among the files.
    const auto r = check(dir, {"--json", "report.json", "--junit=report.xml", "exercise.json", "good.c", "wrong.c",
                               "broken.c", "endless.c", "binary.c", "class"});
    // 1 says that the check ran but some submission failed; 2 and 64, tested below, say that no
    // check took place.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected("table.txt")) << support::difference(expected("table.txt"), r.out, false);
    EXPECT_EQ(support::read_file(dir.file("report.json")), expected("report.json"));
    EXPECT_EQ(support::read_file(dir.file("report.xml")), expected("report.xml"));
    support::Tree after = support::list_tree(dir.path());
    // erase returns how many entries it removed, so the sum is 2 just when both reports were
    // written. It also takes them out of the tree, which the comparison with the earlier one below
    // needs.
    EXPECT_EQ(after.erase("report.json") + after.erase("report.xml"), 2u);
    EXPECT_EQ(after, before) << "the submissions or the exercise changed";
}

TEST(CompileCheck, EndsWithZeroWhenEverySubmissionPasses) {
    support::TempDir dir("compile-check");
    fs::copy(cases_dir / "run", dir.path(), fs::copy_options::recursive);
    // A file inside a folder can be named directly, and the table shows it by the path given.
    const auto r = check(dir, {"exercise.json", "good.c", "class/a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "submission  passed  first failure\n"
              "good.c      3/3\n"
              "class/a.c   3/3\n"
              "2 of 2 submissions passed every case\n");
}

TEST(CompileCheck, ChecksTheShippedExerciseWithItsSolution) {
    support::TempDir dir("compile-check");
    // Returns 0 for any n, so none of the three cases can pass.
    support::write_file(dir.file("zero.c"), "fact(n) {\n  return 0;\n}\n");
    const auto r = check(dir, {std::string(EXERCISES_DIR) + "/factorial.json", "zero.c"});
    // Status 1, not 2, shows that the exercise was accepted and that the submission is what
    // failed.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "submission  passed  first failure\n"
              "zero.c      0/3     case \"fact(1)\": prints \"0\\r\\n\" where \"1\\r\\n\" is expected (first difference at byte 1)\n"
              "0 of 1 submissions passed every case\n");
}

// One run that must end before any submission is checked. An empty exercise means that no
// exercise.json is written.
struct Refused {
    const char* name;
    std::string exercise;  // written to exercise.json
    std::vector<std::string> args;
    int status;
    std::string err;
};

TEST(CompileCheck, RefusesABrokenExerciseAndABadCommandLine) {
    const std::string usage = "usage : compile-check [--json FILE] [--junit FILE] exercise.json submission...\n";
    // Closes the exercise object too, so a row that uses it must end its own part with a comma.
    const std::string cases = R"("cases": [{"name": "five", "main": "main() { print(fact(5)); }", "output": "120"}]})";
    // Status 2 is for an exercise that cannot be used, 64 for a command line that cannot be
    // understood; the latter rows need no exercise file, as the usage text comes first.
    const Refused refused[] = {
        {"not JSON", "{\"title\": \"t\",\n  \"text\" \"\"}", {"exercise.json", "good.c"}, 2,
         "exercise.json: line 2, column 10: expected ':' after the key, but '\"' is unexpected\n"},
        {"not an exercise", R"({"title": "t", "text": "", "starter": "", "cases": [{"name": "x"}]})",
         {"exercise.json", "good.c"}, 2, "exercise.json: line 1, column 53: the case has no \"main\"\n"},
        {"no such exercise", "", {"missing.json", "good.c"}, 2, "cannot open : missing.json\n"},
        {"failing solution", R"({"title": "t", "text": "", "starter": "", "solution": "fact(n) { return n; }", )" + cases,
         {"exercise.json", "good.c"}, 2,
         "exercise.json: the solution fails its case \"five\": prints \"5\" where \"120\" is expected (first "
         "difference at byte 1)\n"},
        {"solution not compiling", R"({"title": "t", "text": "", "starter": "", "solution": "fact(", )" + cases,
         {"exercise.json", "good.c"}, 2,
         "exercise.json: the solution does not compile: line 1 near 'fact' : missing tkRPAREN\n"},
        {"no submission", "", {"exercise.json"}, 64, usage},
        {"unknown option", "", {"--verbose", "exercise.json", "good.c"}, 64, usage},
        {"--json without a file", "", {"exercise.json", "good.c", "--json"}, 64, usage},
    };
    for (const Refused& c : refused) {
        // A fresh directory for each row, or an exercise.json left by an earlier row would be
        // found by a later one.
        support::TempDir dir("compile-check");
        // Would pass the "five" case, so a refusal there is due to the exercise and its solution.
        support::write_file(dir.file("good.c"), "fact(n) { return 120; }\n");
        if (!c.exercise.empty()) support::write_file(dir.file("exercise.json"), c.exercise);
        const auto r = check(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        // Not even the table's heading may appear.
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(CompileCheck, AnswersHelpAndVersionBeforeAnythingElse) {
    support::TempDir dir("compile-check");
    // --version wins over an unknown option before it, and --help over --version.
    const auto version = check(dir, {"--bad", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "compile-check " COMPILE_VERSION "\n");
    const auto help = check(dir, {"--version", "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("usage : compile-check ", 0), 0u);
    EXPECT_NE(help.out.find("  64  bad command line\n"), std::string::npos);
}

}  // namespace
