// The programs of the section "Limits of the generated code" in README.md,
// where the two machines differ on purpose, meet the end of a memory area,
// or get a program the code generator could not translate: each is
// compiled in this process and run on both machines, and what each prints
// and its status must be what the section says. The outputs were worked
// out by hand from the code generator's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>

#include "run_support.h"

namespace {

struct Limit {
    const char* name;
    const char* source;
    const char* compiler_output;
    int status;              // the same on both machines
    const char* icode_output;
    const char* target_output;
    const char* error_tail;  // how both error lines end, when status is not 0
};

const Limit limits[] = {
    // g and x are loaded after the call on the target, before it on the icode machine
    {"VariableReadWhenItsOperationIsTranslated",
     "g;\n"
     "side() { g = 10; return 1; }\n"
     "set(p) { *p = 20; return 2; }\n"
     "first(a, b) { return a; }\n"
     "main() {\n"
     "  g = 1;\n"
     "  print(g + side(), \" \");\n"
     "  x = 1;\n"
     "  print(x + set(&x), \" \");\n"
     "  g = 3;\n"
     "  print(first(g, side()), \"\\n\");\n"
     "}\n",
     "", 0, "2 3 3\r\n", "11 22 10\r\n", ""},
    // 27 results of calls made as statements hold r1 to r27; 7 goes to r28,
    // which w's epilogue restores to main's r28, 0
    {"Register28RestoredOverTheResult",
     "one() { return 1; }\n"
     "w() {\n"
     "  one(); one(); one(); one(); one(); one(); one(); one(); one();\n"
     "  one(); one(); one(); one(); one(); one(); one(); one(); one();\n"
     "  one(); one(); one(); one(); one(); one(); one(); one(); one();\n"
     "  return 7;\n"
     "}\n"
     "main() { print(w(), \"\\n\"); }\n",
     "", 0, "7\r\n", "0\r\n", ""},
    // -1 to -28 hold r1 to r28, -29 wraps to r1; the last addition then adds
    // r1 (by then the sum of -2 to -29) to itself
    {"TwentyNinthRegisterWrapsToR1",
     "main() {\n"
     "  print(-1 + (-2 + (-3 + (-4 + (-5 + (-6 + (-7 + (-8 + (-9 + (-10 + (-11 + (-12 + (-13 + (-14\n"
     "    + (-15 + (-16 + (-17 + (-18 + (-19 + (-20 + (-21 + (-22 + (-23 + (-24 + (-25 + (-26 + (-27\n"
     "    + (-28 + -29))))))))))))))))))))))))))), \"\\n\");\n"
     "}\n",
     "use too many registers\nuse too many registers\n", 0, "-435\r\n", "-868\r\n", ""},
    // down uses r1 only: its 1000th nested call saves its caller's r1, the
    // argument 201, at 1001 + 1000, which is g
    {"SaveStackRunsIntoTheGlobals",
     "g;\n"
     "down(n) { if (n) down(n - 1); }\n"
     "main() { g = 5; down(1200); print(g, \"\\n\"); }\n",
     "", 0, "5\r\n", "201\r\n", ""},
    // a[1000] is word 2001 + 1000 = 3001, main's x, on both machines
    {"GlobalsRunIntoTheFrames",
     "a[1001];\n"
     "main() { x = 7; a[1000] = 9; print(x, \"\\n\"); }\n",
     "", 0, "9\r\n", "9\r\n", ""},
    // call j of down has bp 3001 + 2j; the 31267th stores its argument at 65536
    {"FramesRunOutAtTheEndOfMemory",
     "down(n) { if (n) down(n - 1); }\n"
     "main() { down(40000); print(\"done\\n\"); }\n",
     "", 7, "", "", "address 65536 is outside memory (0 to 65535)"},
    // the word above x is peek's saved return position: code position 43
    // after main's Call, instruction 27 after main's jal
    {"ReturnPositionAtTheFramePointer",
     "nop() { }\n"
     "peek() { nop(); x = 0; return *(&x + 1); }\n"
     "main() { print(peek(), \"\\n\"); }\n",
     "", 0, "43\r\n", "27\r\n", ""},
};

void PrintTo(const Limit& limit, std::ostream* os) { *os << limit.name; }

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class LimitRun : public testing::TestWithParam<Limit> {};

TEST_P(LimitRun, EachMachinePrintsWhatTheLimitsSectionSays) {
    const Limit& limit = GetParam();
    runtest::TempDir dir;
    runtest::Compiled c = runtest::compile_source(dir, limit.source);
    ASSERT_EQ(c.status, 0) << c.stdout_text;
    EXPECT_EQ(c.stdout_text, limit.compiler_output);

    machines::RunResult icode = runtest::run_object(c.object, machines::DEFAULT_STEP_LIMIT);
    machines::RunResult target = runtest::run_assembly(c.assembly, machines::DEFAULT_STEP_LIMIT);
    EXPECT_EQ(icode.status, limit.status) << icode.error;
    EXPECT_EQ(target.status, limit.status) << target.error;
    EXPECT_EQ(icode.output, limit.icode_output);
    EXPECT_EQ(target.output, limit.target_output);
    EXPECT_TRUE(ends_with(icode.error, limit.error_tail)) << icode.error;
    EXPECT_TRUE(ends_with(target.error, limit.error_tail)) << target.error;
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitRun, testing::ValuesIn(limits),
                         [](const testing::TestParamInfo<Limit>& info) { return info.param.name; });

// A program the code generator cannot translate: f pushes no value, so the
// Set finds one operand. The target file holds "zstack underflow" instead of
// code and is refused; the icode machine runs until the Set.
TEST(Limits, UntranslatedProgramIsRefusedByTheTargetAndFailsOnTheIcodeMachine) {
    runtest::TempDir dir;
    runtest::Compiled c =
        runtest::compile_source(dir, "f() { }\nmain() { print(1); y = f(); print(2); }\n");
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.stdout_text, "");
    machines::RunResult icode = runtest::run_object(c.object, machines::DEFAULT_STEP_LIMIT);
    machines::RunResult target = runtest::run_assembly(c.assembly, machines::DEFAULT_STEP_LIMIT);
    EXPECT_EQ(icode.status, machines::status_stack_empty);
    EXPECT_EQ(icode.output, "1");
    EXPECT_EQ(icode.error, "prog.out: position 26 (Set): pop from an empty stack");
    EXPECT_EQ(target.status, machines::status_bad_line);
    EXPECT_EQ(target.output, "");
    // the error names the line of the file that holds the diagnostic
    std::size_t at = c.assembly.find("\nzstack underflow\n");
    ASSERT_NE(at, std::string::npos);
    auto before = c.assembly.begin() + static_cast<std::ptrdiff_t>(at);
    std::size_t line = 2 + static_cast<std::size_t>(std::count(c.assembly.begin(), before, '\n'));
    EXPECT_EQ(target.error, "prog.t3:" + std::to_string(line) +
                                ": zstack underflow: the compiler could not translate the program");
}

}  // namespace
