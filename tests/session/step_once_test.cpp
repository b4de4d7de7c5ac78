// The single step in one call (Session::step_once) against the same step
// as a control started and advanced by one: on a program that calls,
// returns, prints and then fails, two sessions stepped side by side stand
// alike after every step on every machine, and step_once answers what the
// statuses say; and each state it reaches is the one a fresh run has at its
// tick, next to snapshots, the step limit and steps back.
#include <gtest/gtest.h>

#include "session_support.h"

namespace sessiontest {
namespace {

// f prints its argument and returns one more; main prints the result, then
// divides by a - 2, which is 0.
const char* const program =
    "f(n) {\n  print(n);\n  return n + 1;\n}\nmain() {\n  a = f(1);\n  print(a);\n  print(1 / (a - 2));\n}\n";

bool can_go_on(const Session& s, Drive d) {
    bool going = false;
    for (Machine m : {Machine::t3, Machine::icode})
        if ((d == Drive::both || (d == Drive::t3) == (m == Machine::t3)) && !s.status(m)) going = true;
    return going;
}

void expect_alike(const Session& a, const Session& b, int step) {
    for (Machine m : {Machine::t3, Machine::icode}) {
        const Snapshot x = snapshot(a, m), y = snapshot(b, m);
        EXPECT_EQ(x, y) << "step " << step << "\n" << describe(x) << "\n" << describe(y);
    }
    EXPECT_EQ(a.following(), b.following()) << "step " << step;
    EXPECT_EQ(a.busy(), b.busy()) << "step " << step;
}

TEST(StepOnce, StepsAsAStepControlDoesToTheEnd) {
    for (Drive d : {Drive::t3, Drive::icode, Drive::both}) {
        SCOPED_TRACE(static_cast<int>(d));
        Session once(input_of(program)), control(input_of(program));
        bool saw_call = false, saw_print = false;
        int step = 0;
        for (bool going = true; going && !testing::Test::HasFailure(); ++step) {
            going = once.step_once(d);
            control.start({.control = Control::step, .drive = d});
            EXPECT_EQ(control.advance(1), machines::Progress::done);
            EXPECT_EQ(going, can_go_on(control, d)) << "step " << step;
            expect_alike(once, control, step);
            saw_call = saw_call || once.depth(Machine::icode) == 2 || once.depth(Machine::t3) == 2;
            saw_print = saw_print || !once.output(Machine::icode).empty() || !once.output(Machine::t3).empty();
        }
        EXPECT_TRUE(saw_call);
        EXPECT_TRUE(saw_print);
        for (Machine m : {Machine::t3, Machine::icode}) {
            const bool driven = d == Drive::both || (d == Drive::t3) == (m == Machine::t3);
            if (!driven) {
                EXPECT_EQ(once.steps(m), 0u);
                continue;
            }
            EXPECT_EQ(once.output(m), "12");
            EXPECT_EQ(once.status(m), machines::status_division_by_zero);
        }
        // past the end nothing moves
        const Snapshot t3_end = snapshot(once, Machine::t3), icode_end = snapshot(once, Machine::icode);
        EXPECT_FALSE(once.step_once(d));
        EXPECT_EQ(snapshot(once, Machine::t3), t3_end);
        EXPECT_EQ(snapshot(once, Machine::icode), icode_end);
    }
}

TEST(StepOnce, EndsAControlUnderWayAsStartingAStepDoes) {
    for (Control c : {Control::run, Control::back_line}) {
        SCOPED_TRACE(static_cast<int>(c));
        Session once(input_of(program)), control(input_of(program));
        for (Session* s : {&once, &control}) {
            for (int i = 0; i < 12; ++i) s->step_once(Drive::both);
            s->start({.control = c, .drive = Drive::both});
            s->advance(3);  // under way
        }
        once.step_once(Drive::icode);
        control.start({.control = Control::step, .drive = Drive::icode});
        control.advance(1);
        expect_alike(once, control, 0);
        EXPECT_FALSE(once.busy());
    }
}

// Where the state is after seeking a fresh session to each machine's tick:
// a run of batches from the start, which never takes the single step.
Snapshot fresh_at(const machines::SessionOptions& options, Machine m, std::uint64_t tick) {
    Session fresh(input_of(program), options);
    fresh.start({.control = Control::seek, .drive = Drive::both, .t3_tick = tick, .icode_tick = tick});
    while (fresh.advance(1000) == machines::Progress::running) {
    }
    return snapshot(fresh, m);
}

// Each state on the way, stepped on both machines one instruction a call,
// is the state a fresh run has at that tick: with a snapshot due at every
// tick or every third, with no step limit or one that ends the run in the
// middle, and stepping on after each step back.
TEST(StepOnce, MeetsAFreshRunAtEveryTickAtSnapshotsTheLimitAndAfterAStepBack) {
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{15}}) {
        for (std::uint64_t interval : {std::uint64_t{1}, std::uint64_t{3}}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " interval " + std::to_string(interval));
            const machines::SessionOptions options{.step_limit = limit, .snapshot_interval = interval};
            Session once(input_of(program), options);
            for (int step = 0; step < 160 && !testing::Test::HasFailure(); ++step) {
                if (step % 4 == 3) {  // back one, then on again below
                    once.start({.control = Control::back_step, .drive = Drive::both});
                    while (once.advance(1000) == machines::Progress::running) {
                    }
                }
                once.step_once(Drive::both);
                for (Machine m : {Machine::t3, Machine::icode}) {
                    const Snapshot x = snapshot(once, m), y = fresh_at(options, m, once.tick(m));
                    EXPECT_EQ(x, y) << "step " << step << "\n" << describe(x) << "\n" << describe(y);
                }
            }
            for (Machine m : {Machine::t3, Machine::icode}) {
                SCOPED_TRACE(m == Machine::t3 ? "t3" : "icode");
                if (limit == 0) {
                    EXPECT_EQ(once.status(m), machines::status_division_by_zero);
                } else {
                    EXPECT_EQ(once.status(m), machines::status_step_limit);
                    EXPECT_EQ(once.steps(m), limit);
                }
            }
        }
    }
}

// Steps a session of `source` one instruction a call to its end on both
// machines and expects each to end with `status` as a run to the end does,
// everything the view reads alike; the stepped session.
Session stepped_to_the_end_as_a_run(const std::string& source, int status) {
    Session stepped(input_of(source)), ran(input_of(source));
    while (stepped.step_once(Drive::both)) {
    }
    run(ran, Control::run, Drive::both);
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(stepped.status(m), status);
        EXPECT_EQ(snapshot(stepped, m), snapshot(ran, m));
    }
    return stepped;
}

// Recursions that run out of memory, one with one parameter and one with
// two (so that the last call's arguments or its callee's frame word are the
// first to fall outside memory), stepped one instruction a call to their
// end, end as a run to the end does: a call that fails keeps no frame.
TEST(StepOnce, EndsARunawayRecursionAsARunToTheEndDoes) {
    const char* const runaways[] = {"f(n) {\n  return f(n + 1);\n}\nmain() {\n  f(1);\n}\n",
                                    "g(a, b) {\n  return g(a + 1, b);\n}\nmain() {\n  g(1, 2);\n}\n"};
    bool failed_at_a_call = false;
    for (const char* source : runaways) {
        SCOPED_TRACE(source);
        const Session stepped = stepped_to_the_end_as_a_run(source, machines::status_bad_address);
        for (Machine m : {Machine::t3, Machine::icode}) EXPECT_GT(stepped.depth(m), 10000u);
        failed_at_a_call |= stepped.icode_state().error.find("(Call)") != std::string::npos;
    }
    EXPECT_TRUE(failed_at_a_call);
}

// f overwrites the position its return goes back to (its parameter n is at
// bp - 2, the kept position at bp on both machines) with one where no
// instruction is: the target's return fails, the icode machine's lands and
// fails at the next step. Stepped one instruction a call, each ends as a
// run to the end does, the failed return's frame still there.
TEST(StepOnce, EndsAReturnThatGoesNowhereAsARunToTheEndDoes) {
    for (const char* to : {"9999", "-1"}) {
        SCOPED_TRACE(to);
        const std::string source = std::string("h() { return 1; }\nf(n) {\n  h();\n  p = &n + 2;\n  *p = ") + to +
                                   ";\n  return n;\n}\nmain() {\n  print(f(5));\n}\n";
        const Session stepped = stepped_to_the_end_as_a_run(source, machines::status_bad_jump);
        EXPECT_EQ(stepped.depth(Machine::t3), 2u);  // main and f: the return failed
        EXPECT_EQ(stepped.depth(Machine::icode), 1u);  // main: f returned, nowhere
    }
}

}  // namespace
}  // namespace sessiontest
