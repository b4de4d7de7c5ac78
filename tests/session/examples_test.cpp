// Both machines driven together by line stay in step on every example, and
// the step counts the session shows at every kind of stop are the counts
// that the real run tools print with --stats.
#include <gtest/gtest.h>

#include <functional>

#include "session_support.h"
#include "support/files.h"
#include "support/process.h"

namespace sessiontest {
namespace {

class ExampleByLine : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleByLine, BothMachinesStopTogetherToTheEnd) {
    Session s(input_of(example(GetParam())));
    ASSERT_TRUE(s.loaded(Machine::t3));
    ASSERT_TRUE(s.loaded(Machine::icode));
    int stops = 0;
    while (!(s.status(Machine::t3) && s.status(Machine::icode)) && stops < 100000) {
        run(s, Control::line);
        ++stops;
        ASSERT_EQ(stop_of(s, Machine::t3), stop_of(s, Machine::icode)) << "stop " << stops;
        ASSERT_EQ(s.following(), machines::Following::both) << "stop " << stops;
    }
    EXPECT_EQ(s.status(Machine::t3), 0);
    EXPECT_EQ(s.status(Machine::icode), 0);
    EXPECT_EQ(s.output(Machine::t3), example(GetParam().substr(0, GetParam().size() - 2) + ".expected"));
}

INSTANTIATE_TEST_SUITE_P(Session, ExampleByLine, ::testing::ValuesIn(example_names()), [](const auto& info) {
    return info.param.substr(0, info.param.size() - 2);
});

// Where the two translations differ, the session follows the icode machine
// and the target waits on its leash: it never runs to its end before the
// icode machine does, and never prints past it.
TEST(Following, TheOtherMachineIsHeldWhereTheProgramsDiffer) {
    const char* differing =
        "g;\nside() { g = 10; return 1; }\nmain() {\n  g = 1;\n  print(g + side(), \" \");\n"
        "  print(\"x\");\n  while (g < 20) g = g + 1;\n  print(\"y\");\n}\n";
    Session s(input_of(differing));
    bool followed_icode = false;
    for (int press = 0; press < 200 && !s.status(Machine::icode); ++press) {
        run(s, Control::line);
        followed_icode = followed_icode || s.following() == machines::Following::icode;
        EXPECT_LE(s.output(Machine::t3).size(), s.output(Machine::icode).size() + 1) << "press " << press;
        EXPECT_FALSE(s.status(Machine::t3)) << "press " << press;
    }
    EXPECT_TRUE(followed_icode);
    EXPECT_EQ(s.output(Machine::icode), "2 xy");
    // one more run ends the target too, by itself
    run(s, Control::run, Drive::t3);
    EXPECT_EQ(s.output(Machine::t3), "11 xy");

    // led by the target, the session follows it and holds the icode machine
    Session t(input_of(differing));
    t.set_leader(Machine::t3);
    EXPECT_EQ(t.leader(), Machine::t3);
    bool followed_t3 = false;
    for (int press = 0; press < 200 && !t.status(Machine::t3); ++press) {
        run(t, Control::line);
        followed_t3 = followed_t3 || t.following() == machines::Following::t3;
        EXPECT_FALSE(t.status(Machine::icode)) << "press " << press;
    }
    EXPECT_TRUE(followed_t3);
    EXPECT_EQ(t.output(Machine::t3), "11 xy");
}

// ---- step counts against the run tools ------------------------------------

struct ToolRun {
    int status = -1;
    std::string out, error;
    machines::Stats stats;
};

// Runs the tool on the session's file with --stats and --steps N.
ToolRun run_tool(const machines::SessionInput& in, Machine m, std::uint64_t steps) {
    support::TempDir dir("session-test");
    const bool t3 = m == Machine::t3;
    support::write_file(dir.file(t3 ? "prog.t3" : "prog.out"), t3 ? in.t3_text : in.object_bytes);
    const support::ProcessResult p = support::run_process(
        dir.path(), {t3 ? T3RUN_BINARY : ICODERUN_BINARY, "--stats", "--steps", std::to_string(steps),
                     t3 ? "prog.t3" : "prog.out"});
    ToolRun r;
    r.status = p.status;
    r.out = p.out;
    unsigned long long n[4] = {};
    const std::size_t at = p.err.rfind("instructions ");  // the error line may say it too
    EXPECT_NE(at, std::string::npos) << p.err;
    if (at == std::string::npos) return r;
    r.error = at > 0 ? p.err.substr(0, at - 1) : "";
    EXPECT_EQ(std::sscanf(p.err.c_str() + at, "instructions %llu\nloads %llu\nstores %llu\ncalls %llu", &n[0], &n[1],
                          &n[2], &n[3]),
              4);
    r.stats = {n[0], n[1], n[2], n[3]};
    return r;
}

struct StopKind {
    const char* name;
    const char* source;
    std::uint64_t step_limit;
    std::function<void(Session&)> stop;
    bool ends;  // the run is over at the stop
};

const char* const fact = "fact(n) {\n  if (n < 2) return 1;\n  return n * fact(n - 1);\n}\n"
                         "main() {\n  i = 1;\n  while (i <= 6) {\n    print(fact(i), \" \");\n    i = i + 1;\n  }\n}\n";

const StopKind stop_kinds[] = {
    {"end", fact, machines::DEFAULT_STEP_LIMIT, [](Session& s) { run(s, Control::run); }, true},
    {"error", "main() {\n  x = 0;\n  print(7);\n  y = 5 / x;\n}\n", machines::DEFAULT_STEP_LIMIT,
     [](Session& s) { run(s, Control::run); }, true},
    {"step_limit", "main() {\n  while (1) print(1);\n}\n", 5000, [](Session& s) { run(s, Control::run); }, true},
    {"breakpoint", fact, machines::DEFAULT_STEP_LIMIT,
     [](Session& s) {
         s.set_breakpoints({2});
         for (int i = 0; i < 9; ++i) run(s, Control::run);
     },
     false},
    {"line_over_out", fact, machines::DEFAULT_STEP_LIMIT,
     [](Session& s) {
         for (int i = 0; i < 6; ++i) run(s, Control::line);
         run(s, Control::out);
         run(s, Control::over);
     },
     false},
    {"pause", fact, machines::DEFAULT_STEP_LIMIT,
     [](Session& s) {
         s.start({.control = Control::run});
         s.advance(177);
         s.advance(55);
         s.cancel();
     },
     false},
    {"back", fact, machines::DEFAULT_STEP_LIMIT,
     [](Session& s) {
         run(s, Control::run);
         run(s, Control::back_line);
         run(s, Control::back_step);
     },
     false},
};

class StepCount : public ::testing::TestWithParam<StopKind> {};

TEST_P(StepCount, IsWhatTheToolsPrint) {
    const StopKind& k = GetParam();
    const machines::SessionInput in = input_of(k.source);
    machines::SessionOptions o;
    o.step_limit = k.step_limit;
    o.snapshot_interval = 64;
    Session s(in, o);
    k.stop(s);
    for (Machine m : {Machine::t3, Machine::icode}) {
        SCOPED_TRACE(m == Machine::t3 ? "t3" : "icode");
        const std::uint64_t steps = s.where(m).step;
        EXPECT_EQ(steps, s.steps(m));
        EXPECT_EQ(s.stats(m).instructions, steps);
        // a run that ended is compared under the same limit; one that did
        // not is stopped by the tool after as many instructions
        const ToolRun tool = run_tool(in, m, k.ends ? k.step_limit : steps);
        EXPECT_EQ(tool.stats.instructions, steps);
        EXPECT_EQ(tool.stats.loads, s.stats(m).loads);
        EXPECT_EQ(tool.stats.stores, s.stats(m).stores);
        EXPECT_EQ(tool.stats.calls, s.stats(m).calls);
        EXPECT_EQ(tool.out, s.output(m));
        if (k.ends) {
            EXPECT_EQ(s.status(m), tool.status);
            EXPECT_EQ(s.error(m), tool.error);
        } else {
            EXPECT_FALSE(s.status(m).has_value());
            EXPECT_EQ(tool.status, machines::status_step_limit);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Session, StepCount, ::testing::ValuesIn(stop_kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// At the step limit the count is the limit; the time line has one more
// tick for the end that executed nothing, and stepping back from it lands
// on the last instruction's state, before the end.
TEST(StepCount, AtTheStepLimitTheCountIsTheLimit) {
    machines::SessionOptions o;
    o.step_limit = 3000;
    Session s(input_of("main() {\n  while (1) { }\n}\n"), o);
    run(s, Control::run);
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(s.where(m).step, 3000u);
        EXPECT_EQ(s.where(m).tick, 3001u);
        EXPECT_EQ(s.status(m), machines::status_step_limit);
    }
    run(s, Control::back_step);
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(s.where(m).step, 3000u);
        EXPECT_EQ(s.where(m).tick, 3000u);
        EXPECT_FALSE(s.status(m).has_value());
    }
}

}  // namespace
}  // namespace sessiontest
