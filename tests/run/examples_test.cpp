// The example programs, run for real: every examples/NAME.c is copied into
// a fresh directory and compiled there by the `compile` binary; then
// `icoderun NAME.out` and `t3run NAME.t3` must each print exactly
// examples/NAME.expected, write nothing on standard error, stop with status
// 0 and leave the directory as the compiler left it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_support.h"

namespace {

const std::string examples_dir = EXAMPLES_DIR;

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> names_with(const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : runtest::list_dir(examples_dir))
        if (ends_with(entry, extension)) names.push_back(entry.substr(0, entry.size() - extension.size()));
    return names;
}

TEST(Examples, EveryProgramHasItsExpectedOutput) {
    std::vector<std::string> programs = names_with(".c");
    EXPECT_FALSE(programs.empty()) << "no program in " << examples_dir;
    EXPECT_EQ(programs, names_with(".expected"));
}

class ExampleRun : public testing::TestWithParam<std::string> {};

TEST_P(ExampleRun, BothMachinesPrintTheExpectedOutput) {
    const std::string name = GetParam();
    std::string source, expected;
    ASSERT_TRUE(runtest::read_file(examples_dir + "/" + name + ".c", source));
    ASSERT_TRUE(runtest::read_file(examples_dir + "/" + name + ".expected", expected));

    runtest::TempDir dir;
    runtest::write_file(dir.file(name + ".c"), source);
    runtest::ProcessResult compiled = runtest::run_process(dir.path(), {COMPILE_BINARY, name + ".c"});
    ASSERT_EQ(compiled.status, 0) << compiled.out;
    EXPECT_EQ(compiled.out, "");
    EXPECT_EQ(compiled.err, "");
    const std::vector<std::string> files = {name + ".c", name + ".lst", name + ".out", name + ".t3"};
    ASSERT_EQ(runtest::list_dir(dir.path()), files);

    const struct {
        const char* tool;
        std::string input;
    } runs[] = {{ICODERUN_BINARY, name + ".out"}, {T3RUN_BINARY, name + ".t3"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.input);
        runtest::ProcessResult r = runtest::run_process(dir.path(), {run.tool, run.input});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(runtest::list_dir(dir.path()), files);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, testing::ValuesIn(names_with(".c")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
