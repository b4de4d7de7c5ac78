// Stops of the controls, worked out by hand on small programs and checked
// on both machines: after each control, the line, depth and output.
#include <gtest/gtest.h>

#include "session_support.h"

namespace sessiontest {
namespace {

// Lines:        1      2            3               4   5         6            7          8
// No line end after the last brace: main's closing return goes on the line
// of the token after that brace, here the end of the text on line 8.
const char* const calls_program =
    "f(n) {\n  print(n);\n  return n + 1;\n}\nmain() {\n  a = f(1);\n  print(a);\n}";

struct Press {
    Control control;
    int line;          // run_to_line: the line; otherwise the expected line
    int expect_line;
    std::size_t depth;
    const char* output;
};

struct Case {
    const char* name;
    std::vector<int> breakpoints;
    std::vector<Press> presses;
};

// Worked out from the rule: a line starts where the line about to run
// differs from the last line run in the same call; the start-up code and
// the return into it have no line; the program's end has no line.
const Case cases[] = {
    {"line_by_line",
     {},
     {{Control::line, 0, 5, 1, ""},
      {Control::line, 0, 6, 1, ""},
      {Control::line, 0, 1, 2, ""},
      {Control::line, 0, 2, 2, ""},
      {Control::line, 0, 3, 2, "1"},
      // the rest of line 6 after f returns is no new start
      {Control::line, 0, 7, 1, "1"},
      {Control::line, 0, 8, 1, "12"},
      {Control::line, 0, 0, 0, "12"}}},
    {"over_the_call",
     {},
     {{Control::line, 0, 5, 1, ""},
      {Control::line, 0, 6, 1, ""},
      {Control::over, 0, 7, 1, "1"},
      {Control::over, 0, 8, 1, "12"}}},
    {"out_of_the_call",
     {},
     {{Control::line, 0, 5, 1, ""},
      {Control::line, 0, 6, 1, ""},
      {Control::line, 0, 1, 2, ""},
      {Control::line, 0, 2, 2, ""},
      // back in main, in the middle of line 6: the assignment is still to come
      {Control::out, 0, 6, 1, "1"},
      {Control::line, 0, 7, 1, "1"}}},
    {"over_stops_at_a_breakpoint_inside",
     {3},
     {{Control::line, 0, 5, 1, ""},
      {Control::line, 0, 6, 1, ""},
      {Control::over, 0, 3, 2, "1"},
      {Control::out, 0, 6, 1, "1"},
      {Control::run, 0, 0, 0, "12"}}},
    {"run_to_breakpoints",
     {3, 8},
     {{Control::run, 0, 3, 2, "1"}, {Control::run, 0, 8, 1, "12"}, {Control::run, 0, 0, 0, "12"}}},
    {"run_to_line",
     {},
     {{Control::run_to_line, 7, 7, 1, "1"}, {Control::run_to_line, 2, 0, 0, "12"}}},
    {"back_controls",
     {2},
     {{Control::run, 0, 2, 2, ""},
      // a run to a line stops at the breakpoints on the way; none is left
      {Control::run_to_line, 7, 7, 1, "1"},
      {Control::back_line, 0, 3, 2, "1"},
      {Control::back_line, 0, 2, 2, ""},
      // the start of the caller's line that made the call, then of line 5
      {Control::back_out, 0, 6, 1, ""},
      {Control::back_over, 0, 5, 1, ""},
      {Control::back_line, 0, 0, 0, ""},
      {Control::run_to_line, 8, 2, 2, ""},
      {Control::run_to_line, 8, 8, 1, "12"},
      {Control::back_run, 0, 2, 2, ""},
      {Control::back_run, 0, 0, 0, ""}}},
    {"back_over_skips_the_call",
     {},
     {{Control::run_to_line, 7, 7, 1, "1"}, {Control::back_over, 0, 6, 1, ""}}},
};

class Stops : public ::testing::TestWithParam<Case> {};

TEST_P(Stops, BothMachinesStopWhereWorkedOut) {
    const Case& c = GetParam();
    Session s(input_of(calls_program));
    ASSERT_TRUE(s.loaded(Machine::t3));
    ASSERT_TRUE(s.loaded(Machine::icode));
    s.set_breakpoints(c.breakpoints);
    int n = 0;
    for (const Press& p : c.presses) {
        run(s, machines::Request{.control = p.control, .drive = Drive::both, .line = p.line});
        ++n;
        for (Machine m : {Machine::t3, Machine::icode}) {
            SCOPED_TRACE(std::string(m == Machine::t3 ? "t3" : "icode") + " after press " + std::to_string(n));
            EXPECT_EQ(s.line(m), p.expect_line);
            EXPECT_EQ(s.depth(m), p.depth);
            EXPECT_EQ(s.output(m), p.output);
        }
        EXPECT_EQ(s.following(), machines::Following::both);
    }
}

INSTANTIATE_TEST_SUITE_P(Session, Stops, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One machine alone stops the same way, and the other stays where it is.
TEST(Stops, OneMachineAloneLeavesTheOther) {
    for (Machine m : {Machine::t3, Machine::icode}) {
        Session s(input_of(calls_program));
        const Machine other = m == Machine::t3 ? Machine::icode : Machine::t3;
        const Drive d = m == Machine::t3 ? Drive::t3 : Drive::icode;
        run(s, Control::line, d);
        run(s, Control::line, d);
        run(s, Control::line, d);
        EXPECT_EQ(s.line(m), 1);
        EXPECT_EQ(s.depth(m), 2u);
        EXPECT_EQ(s.tick(other), 0u);
        EXPECT_EQ(s.following(), m == Machine::t3 ? machines::Following::t3 : machines::Following::icode);
    }
}

// Out of a function called as a statement: the icode machine returns onto
// the next line's start; the target onto the rest of the calling line,
// where it keeps the result in a register. Alone each stops there; driven
// together, the target goes on to the next line's start too.
TEST(Stops, OutOfACallMadeAsAStatement) {
    // Lines:                 1                 2           3        4            5
    const char* const source = "f() { return 1; }\nmain() {\n  f();\n  print(2);\n}";
    struct Expect {
        Drive drive;
        int t3_line, icode_line;
    };
    for (const Expect& e : {Expect{Drive::both, 4, 4}, Expect{Drive::t3, 3, 0}, Expect{Drive::icode, 0, 4}}) {
        Session s(input_of(source));
        for (int i = 0; i < 3; ++i) run(s, Control::line, e.drive);
        run(s, Control::out, e.drive);
        if (e.t3_line) {
            EXPECT_EQ(s.line(Machine::t3), e.t3_line);
            EXPECT_EQ(s.depth(Machine::t3), 1u);
        }
        if (e.icode_line) {
            EXPECT_EQ(s.line(Machine::icode), e.icode_line);
            EXPECT_EQ(s.depth(Machine::icode), 1u);
        }
        if (e.drive == Drive::both) {
            EXPECT_EQ(s.following(), machines::Following::both);
            run(s, Control::line);
            EXPECT_EQ(s.line(Machine::t3), 5);
            EXPECT_EQ(s.line(Machine::icode), 5);
            EXPECT_EQ(s.output(Machine::t3), "2");
        }
    }
}

// Five presses of "next line" on the factorial example: both inside the
// first call of fact, on its first line, having printed "1! = ".
TEST(Stops, FactorialFivePressesKeepBothTogether) {
    Session s(input_of(example("factorial.c")));
    const int lines[] = {7, 8, 9, 10, 2};
    for (int expected : lines) {
        run(s, Control::line);
        EXPECT_EQ(s.line(Machine::t3), expected);
        EXPECT_EQ(s.line(Machine::icode), expected);
    }
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(s.depth(m), 2u);
        EXPECT_EQ(s.output(m), "1! = ");
    }
}

// The start-up code (the call of main and the stop; on the target also the
// set-up of sp and bp) has no line, nor has main's return position.
TEST(Stops, StartUpCodeHasNoLine) {
    Session s(input_of(calls_program));
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(s.line(m), 0);
        EXPECT_EQ(s.where(m).line, 0);
        for (int p = 1; p <= machines::STARTUP_END; ++p) {
            for (std::size_t pc = 0; pc < s.pc_count(m); ++pc)
                if (s.position_of_pc(m, pc) == p) {
                    EXPECT_EQ(s.line_of_pc(m, pc), 0) << "position " << p;
                }
        }
    }
    // the target's instructions before main's first one
    Session t(input_of(calls_program));
    while (t.depth(Machine::t3) == 0) {
        EXPECT_EQ(t.line(Machine::t3), 0) << "pc " << t.pc(Machine::t3);
        run(t, Control::step, Drive::t3);
    }
    run(s, Control::line);
    for (Machine m : {Machine::t3, Machine::icode}) {
        ASSERT_EQ(s.depth(m), 1u);
        const machines::FrameView main_frame = s.frame(m, 0);
        EXPECT_EQ(main_frame.callee, "main");
        EXPECT_EQ(main_frame.return_position, machines::STARTUP_END);
        EXPECT_EQ(main_frame.return_line, 0);
        EXPECT_EQ(main_frame.bp_at_call, 3000);
    }
    run(s, Control::line);
    run(s, Control::line);
    for (Machine m : {Machine::t3, Machine::icode}) {
        ASSERT_EQ(s.depth(m), 2u);
        EXPECT_EQ(s.frame(m, 1).callee, "f");
        EXPECT_EQ(s.frame(m, 1).return_line, 6);
    }
}

// A target file the simulator refuses: the icode machine runs alone, the
// target stands at its start with its load status.
TEST(Stops, AFileThatDoesNotLoadLeavesTheOtherMachineAlone) {
    Session s(input_of("f() { }\nmain() {\n  print(1);\n  y = f();\n  print(2);\n}\n"));
    ASSERT_FALSE(s.loaded(Machine::t3));
    EXPECT_EQ(s.load_status(Machine::t3), machines::status_bad_line);
    EXPECT_EQ(s.status(Machine::t3), machines::status_bad_line);
    EXPECT_EQ(s.error(Machine::t3), s.load_error(Machine::t3));
    EXPECT_NE(s.load_error(Machine::t3).find("zstack underflow"), std::string::npos) << s.load_error(Machine::t3);
    run(s, Control::line);
    run(s, Control::line);
    EXPECT_EQ(s.line(Machine::icode), 3);
    EXPECT_EQ(s.following(), machines::Following::icode);
    run(s, Control::run);
    EXPECT_EQ(s.output(Machine::icode), "1");
    EXPECT_EQ(s.status(Machine::icode), machines::status_stack_empty);
    EXPECT_EQ(s.tick(Machine::t3), 0u);
}

// A machine given no file stands still with no status; the other runs.
TEST(Stops, AMachineWithoutAFileStandsStill) {
    machines::SessionInput in = input_of(calls_program);
    in.has_object = false;
    Session s(in);
    EXPECT_FALSE(s.loaded(Machine::icode));
    EXPECT_FALSE(s.status(Machine::icode).has_value());
    run(s, Control::run);
    EXPECT_EQ(s.output(Machine::t3), "12");
    EXPECT_EQ(s.status(Machine::t3), 0);
    EXPECT_EQ(s.tick(Machine::icode), 0u);
    EXPECT_EQ(s.following(), machines::Following::t3);
}

// A pause in a search backwards puts the machines back where it started.
TEST(Stops, ABackwardSearchCancelledGoesBackToItsStart) {
    machines::SessionOptions o;
    o.snapshot_interval = 32;
    Session s(input_of(example("factorial.c")), o);
    run(s, Control::run);
    const machines::Where t3_end = s.where(Machine::t3), icode_end = s.where(Machine::icode);
    const std::string printed(s.output(Machine::t3));
    s.set_breakpoints({1});  // a comment line: no state is on it
    s.start({.control = Control::back_run});
    EXPECT_EQ(s.advance(100), machines::Progress::running);
    EXPECT_TRUE(s.busy());
    s.cancel();
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(s.where(Machine::t3), t3_end);
    EXPECT_EQ(s.where(Machine::icode), icode_end);
    EXPECT_EQ(s.output(Machine::t3), printed);
    // and run to its end, the same search finds no breakpoint: tick 0
    run(s, Control::back_run);
    EXPECT_EQ(s.tick(Machine::t3), 0u);
    EXPECT_EQ(s.tick(Machine::icode), 0u);
    EXPECT_EQ(s.output(Machine::icode), "");
}

// A control started while another is under way replaces it.
TEST(Stops, ANewControlReplacesTheOneUnderWay) {
    Session s(input_of(calls_program));
    s.start({.control = Control::run});
    s.start({.control = Control::line});
    while (s.advance(1) == machines::Progress::running) {
    }
    EXPECT_EQ(s.line(Machine::t3), 5);
    EXPECT_EQ(s.line(Machine::icode), 5);
    EXPECT_EQ(s.advance(1000), machines::Progress::idle);
}

}  // namespace
}  // namespace sessiontest
