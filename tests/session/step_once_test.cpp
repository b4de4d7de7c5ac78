// The single step in one call (Session::step_once) against the same step
// as a control started and advanced by one: on a program that calls,
// returns, prints and then fails, two sessions stepped side by side stand
// alike after every step on every machine, and step_once answers what the
// statuses say.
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

}  // namespace
}  // namespace sessiontest
