// The machines' one-instruction entry (step_one) against their interpreter
// at a budget of one instruction: on every program of the machine cases
// and of the run tools' fuzz corpora, and on compiled programs that call
// deep and keep long expressions on the stack (so that the frame rows and
// the operand stack grow) or return elsewhere than after their call,
// stepped side by side to the end or to a step
// limit, the two states are the same after every step (the icode
// machine's record of the pc included; of its operand stack the words in
// use, the room above them being each path's own).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/api.h"
#include "icode/opcodes.h"
#include "machines/icode_machine.h"
#include "machines/t3.h"
#include "support/files.h"
#include "support/text.h"

namespace machines {
namespace {

// The files of the cases and corpora ending in `suffix`, ".hex" files decoded.
std::vector<std::string> inputs_ending_in(const std::string& suffix) {
    std::vector<std::string> found;
    for (const std::string& name : support::list_dir(MACHINE_CASES_DIR, support::Entries::folders)) {
        const std::string dir = std::string(MACHINE_CASES_DIR) + "/" + name + "/";
        if (auto text = support::read_file(dir + "prog" + suffix)) found.push_back(*text);
        if (auto hex = support::read_file(dir + "prog" + suffix + ".hex")) {
            std::string error;
            found.push_back(support::decode_hex(*hex, error));
        }
    }
    const std::string corpus = suffix == ".t3" ? "t3run_bytes" : "icoderun_bytes";
    for (const char* kind : {"corpus", "regressions"}) {
        const std::string dir = std::string(FUZZ_DIR) + "/" + kind + "/" + corpus;
        for (const std::string& name : support::list_dir(dir, support::Entries::files))
            found.push_back(support::read_file(dir + "/" + name).value_or(""));
    }
    return found;
}

void expect_same(const T3State& a, const T3State& b) {
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.reg, b.reg);
    EXPECT_EQ(a.flag_result, b.flag_result);
    EXPECT_EQ(a.flag_overflow, b.flag_overflow);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.stats.loads, b.stats.loads);
    EXPECT_EQ(a.stats.stores, b.stats.stores);
    EXPECT_EQ(a.stats.calls, b.stats.calls);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.memory, b.memory);
}

void expect_same(const IcodeState& a, const IcodeState& b) {
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.record, b.record);
    EXPECT_EQ(a.jumped_from, b.jumped_from);
    EXPECT_EQ(a.bp, b.bp);
    EXPECT_EQ(a.rads, b.rads);
    EXPECT_EQ(a.retv, b.retv);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.stats.loads, b.stats.loads);
    EXPECT_EQ(a.stats.stores, b.stats.stores);
    EXPECT_EQ(a.stats.calls, b.stats.calls);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.error, b.error);
    ASSERT_EQ(a.depth, b.depth);  // the words in use; the room above them may differ
    EXPECT_TRUE(std::equal(a.stack().begin(), a.stack().end(), b.stack().begin()));
    EXPECT_EQ(a.base, b.base);
    ASSERT_EQ(a.frame_count, b.frame_count);
    for (std::size_t i = 0; i < a.frame_count; ++i) {
        EXPECT_EQ(a.frame_rows[i].saved_base, b.frame_rows[i].saved_base);
        EXPECT_EQ(a.frame_rows[i].callee, b.frame_rows[i].callee);
        EXPECT_EQ(a.frame_rows[i].pushes, b.frame_rows[i].pushes);
        EXPECT_EQ(a.frame_rows[i].back, b.frame_rows[i].back);
    }
    EXPECT_EQ(a.memory, b.memory);
}

// Steps one state with step_one and the other with the interpreter at a
// budget of one, until both end or the limit ends them, comparing them
// after each step; answers the steps taken and leaves the last state in
// `one`.
template <class M>
int step_side_by_side(const typename M::Program& p, std::uint64_t limit, typename M::State& one) {
    typename M::State budget;
    int steps = 0;
    while (one.end == Event::none && !testing::Test::HasFailure()) {
        const Event a = step_machine<M>(p, one, limit);
        const Event b = advance<M, false>(p, budget, limit, 1, nullptr);
        EXPECT_EQ(a, b) << "step " << steps;
        expect_same(one, budget);
        ++steps;
    }
    return steps;
}

constexpr std::uint64_t LIMIT = 3000;

// Recursion 40 calls deep with three words per call on the operand stack,
// then a division by zero.
const char* const deep_source =
    "f(n) {\n  if (n == 0) return 0;\n  return n + (n + (n + f(n - 1)));\n}\n"
    "main() { print(f(40)); print(1 / (f(0))); }\n";

TEST(StepOne, DeepCallsStepAsTheInterpreterDoes) {
    const compiler::Result r = compiler::compile_source(deep_source, "deep.c");
    ASSERT_TRUE(r.t3.written && r.out.written);
    T3Program t3;
    IcodeProgram icode;
    RunResult failed;
    ASSERT_TRUE(load_t3(r.t3.bytes, "deep.t3", t3, failed)) << failed.error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(r.out.bytes.data());
    ASSERT_TRUE(load_icode({data, r.out.bytes.size()}, "deep.out", icode, failed)) << failed.error;
    T3State t3_end;
    IcodeState icode_end;
    step_side_by_side<T3Machine>(t3, 0, t3_end);
    step_side_by_side<IcodeMachine>(icode, 0, icode_end);
    for (const std::string& output : {t3_end.output, icode_end.output}) EXPECT_EQ(output, "2460");
    EXPECT_EQ(t3_end.status, status_division_by_zero);
    EXPECT_EQ(icode_end.status, status_division_by_zero);
    EXPECT_GT(icode_end.stack_words.size(), IcodeState{}.stack_words.size());  // grown on the way
    EXPECT_GT(icode_end.frame_rows.size(), IcodeState{}.frame_rows.size());
}

// f keeps its return position in its frame (it calls h) and overwrites
// it through the address of its parameter (n at bp - 2, the position at
// bp): its return goes on at `position` instead of after its call.
std::string returning_to(int position) {
    return "h() { return 1; }\nf(n) {\n  h();\n  p = &n + 2;\n  *p = " + std::to_string(position) +
           ";\n  return n;\n}\nmain() { print(f(5)); print(7); }\n";
}

TEST(StepOne, AReturnElsewhereStepsAsTheInterpreterDoes) {
    // The code: 1 Call main, 4 Stop, ..., main at 44 with its Call f at 52,
    // then 55 Print, 56 Lit 7, 59 Print, 60 Ret0.
    struct Case {
        int position;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {56, status_stopped, "7"},  // inside main past the call's own return position
        {4, status_stopped, ""},    // the start-up code's Stop
        {1, status_step_limit, ""}, // the start-up code's Call of main, again and again
        {2, status_bad_jump, ""},   // inside that Call: no instruction starts there
        {9999, status_bad_jump, ""},  // past the code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const compiler::Result r = compiler::compile_source(returning_to(c.position), "elsewhere.c");
        ASSERT_TRUE(r.out.written);
        IcodeProgram p;
        RunResult failed;
        const auto* data = reinterpret_cast<const std::uint8_t*>(r.out.bytes.data());
        ASSERT_TRUE(load_icode({data, r.out.bytes.size()}, "elsewhere.out", p, failed)) << failed.error;
        ASSERT_EQ(p.code[52], compiler::Call);  // the layout the cases name
        IcodeState end;
        step_side_by_side<IcodeMachine>(p, LIMIT, end);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.output, c.output);
    }
}

TEST(StepOne, TheTargetStepsAsItsInterpreterDoes) {
    int programs = 0;
    for (const std::string& text : inputs_ending_in(".t3")) {
        T3Program p;
        RunResult failed;
        if (!load_t3(text, "prog.t3", p, failed)) continue;
        ++programs;
        SCOPED_TRACE(text.substr(0, 200));
        T3State end;
        step_side_by_side<T3Machine>(p, LIMIT, end);
        ASSERT_FALSE(testing::Test::HasFailure());
    }
    EXPECT_GT(programs, 20);
}

TEST(StepOne, TheIcodeMachineStepsAsItsInterpreterDoes) {
    int programs = 0;
    for (const std::string& bytes : inputs_ending_in(".out")) {
        IcodeProgram p;
        RunResult failed;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!load_icode({data, bytes.size()}, "prog.out", p, failed)) continue;
        ++programs;
        SCOPED_TRACE(programs);
        IcodeState end;
        step_side_by_side<IcodeMachine>(p, LIMIT, end);
        ASSERT_FALSE(testing::Test::HasFailure());
    }
    EXPECT_GT(programs, 20);
}

}  // namespace
}  // namespace machines
