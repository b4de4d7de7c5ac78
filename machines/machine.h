// What the two run tools share: the exit statuses, the 32-bit word
// arithmetic with its flags, the run options and results, what one step of a
// machine reports, and the one loop that runs a machine step by step.
//
// Each machine is a program decoded once at load and a state that the steps
// change (machines/t3.h, machines/icode_machine.h). A state is a plain value:
// copying it is a snapshot, assigning a copy back restores it, and stepping
// a restored state again gives the same steps, the same output and the same
// end, so a viewer can keep a snapshot every few thousand steps and replay
// from the nearest one to go back in time.
//
// The memory map and the object file's header come from base/layout.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/layout.h"

namespace machines {

// Default number of instructions a run may execute before it is stopped.
constexpr std::uint64_t DEFAULT_STEP_LIMIT = 50'000'000;

// Exit statuses; each error has its own. The same error has the same status
// on both machines (a call of a never defined function is the icode
// machine's form of the simulator's jump to an undefined label).
enum Status : int {
    status_stopped = 0,           // the program ended with its stop
    status_usage = 1,             // bad command line
    status_cannot_open = 2,       // the file cannot be opened or read
    status_bad_line = 3,          // a line of the assembly text cannot be read
    status_bad_object = 4,        // the object file is malformed
    status_undefined = 5,         // jump to an undefined label / call of an undefined function
    status_division_by_zero = 6,  // div with a zero divisor
    status_bad_address = 7,       // a memory word outside memory
    status_step_limit = 8,        // the step limit was reached
    status_stack_empty = 9,       // icode: a pop from an empty stack
    status_bad_jump = 10,         // control went where no instruction is
};

// What one step did. A step executes one instruction, or finds that the
// program cannot go on (the step limit, or control where no instruction
// is) and then executes nothing.
enum class Event : std::uint8_t {
    none,    // the instruction ran; what it changed is in the state
    output,  // it ran and printed: the new text is at the end of the state's output
    stop,    // the program stopped: status 0, the run is over
    error,   // the run is over with the state's status and error line
};

struct Stats {
    std::uint64_t instructions = 0;  // instructions executed
    std::uint64_t loads = 0;         // words read from memory
    std::uint64_t stores = 0;        // words written to memory
    std::uint64_t calls = 0;         // jal / Call executed
};

struct RunOptions {
    std::uint64_t step_limit = DEFAULT_STEP_LIMIT;  // 0: no limit
    std::FILE* out = nullptr;    // program output goes here; nullptr: into RunResult::output
    std::FILE* trace = nullptr;  // one line per executed instruction; nullptr: no trace
};

struct RunResult {
    int status = status_stopped;
    std::string output;  // the program's output, when RunOptions::out is nullptr
    std::string error;   // one line without its line end, empty when the program stopped
    Stats stats;
};

// The word arithmetic and the jump conditions of both machines, inline so
// that each interpreter's operations compile to a few native instructions:
// the target's ALU instructions and jumps, the icode machine's operators
// and comparisons all come from here.
//
// Words are signed 32-bit and wrap; the flags are zero, negative, overflow.
struct Flags {
    bool z = false, n = false, v = false;
};

inline std::int32_t wrap(std::int64_t x) {
    // conversion from unsigned to signed is modular since C++20
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// The operations of `add sub mul div and or xor`.
enum class AluOp : std::uint8_t { add, sub, mul, div, and_, or_, xor_ };

// a op b, wrapped, and whether it overflowed (only add and sub can: a
// signed result that does not fit in a word). `b` must not be 0 for div
// (-2147483648 / -1 wraps to -2147483648).
template <AluOp Op>
[[gnu::always_inline]] inline std::int32_t compute(std::int32_t a, std::int32_t b, bool& overflow) {
    std::int32_t value = 0;
    overflow = false;
    if constexpr (Op == AluOp::add) overflow = __builtin_add_overflow(a, b, &value);
    if constexpr (Op == AluOp::sub) overflow = __builtin_sub_overflow(a, b, &value);
    if constexpr (Op == AluOp::mul) __builtin_mul_overflow(a, b, &value);  // wraps; no overflow flag
    if constexpr (Op == AluOp::div) value = wrap(std::int64_t{a} / b);     // truncates toward zero
    if constexpr (Op == AluOp::and_) value = a & b;
    if constexpr (Op == AluOp::or_) value = a | b;
    if constexpr (Op == AluOp::xor_) value = a ^ b;
    return value;
}

// a op b, wrapped.
template <AluOp Op>
[[gnu::always_inline]] inline std::int32_t compute(std::int32_t a, std::int32_t b) {
    bool overflow = false;
    return compute<Op>(a, b, overflow);
}

// The flags an operation sets from its result.
constexpr Flags flags_of(std::int32_t value, bool overflow) { return Flags{value == 0, value < 0, overflow}; }

// Computes a op b and sets the flags from the result.
inline std::int32_t alu(AluOp op, std::int32_t a, std::int32_t b, Flags& flags) {
    std::int32_t r = 0;
    bool v = false;
    switch (op) {
    case AluOp::add: r = compute<AluOp::add>(a, b, v); break;
    case AluOp::sub: r = compute<AluOp::sub>(a, b, v); break;
    case AluOp::mul: r = compute<AluOp::mul>(a, b, v); break;
    case AluOp::div: r = compute<AluOp::div>(a, b, v); break;
    case AluOp::and_: r = compute<AluOp::and_>(a, b, v); break;
    case AluOp::or_: r = compute<AluOp::or_>(a, b, v); break;
    case AluOp::xor_: r = compute<AluOp::xor_>(a, b, v); break;
    }
    flags = flags_of(r, v);
    return r;
}

// The seven jump conditions.
enum class Cond : std::uint8_t { always, eq, neq, lt, le, gt, ge };

[[gnu::always_inline]] constexpr bool condition_holds(Cond c, const Flags& f) {
    switch (c) {
    case Cond::always: return true;
    case Cond::eq: return f.z;
    case Cond::neq: return !f.z;
    case Cond::lt: return f.n != f.v;
    case Cond::le: return f.z || f.n != f.v;
    case Cond::gt: return !f.z && f.n == f.v;
    case Cond::ge: return f.n == f.v;
    }
    return false;
}

// Whether `a c b` holds, decided as the target decides it: the flags of
// a - b and the condition on them, which is exact for every pair of words.
template <Cond C>
[[gnu::always_inline]] inline bool compare(std::int32_t a, std::int32_t b) {
    bool overflow = false;
    const std::int32_t r = compute<AluOp::sub>(a, b, overflow);
    return condition_holds(C, flags_of(r, overflow));
}

// Formats `"text"` with C escapes for the trace.
std::string quoted(const std::string& s);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The one loop of both machines. A machine M gives:
//   M::Program, M::State                     the decoded program, the state
//   M::execute<Trace>(p, s, budget, change)  runs at most `budget` instructions
//        (0: none), returning early with the event of an instruction that
//        printed, stopped or failed; Event::none when the budget is spent.
//        Before each instruction it checks that control stands at one, so a
//        step with budget 0 still reports control gone astray. With Trace it
//        appends what the instruction changed to *change.
//   M::step_one(p, s)                        executes the one instruction at the pc
//        of a run that is not over and has not reached its step limit, as
//        execute<false> with budget 1 does, from the same code
//   M::fail_step_limit(p, s)                 ends the run with the step limit error
//   M::Tracer                                writes the trace line of an instruction
// The state has `steps` (instructions executed), `output` and `end`.
template <class M, bool Trace>
Event advance(const typename M::Program& p, typename M::State& s, std::uint64_t step_limit,
              std::uint64_t most, std::string* change) {
    if (s.end != Event::none) return s.end;
    const std::uint64_t left = step_limit == 0 ? UINT64_MAX : step_limit - s.steps;
    Event e = M::template execute<Trace>(p, s, std::min(left, most), change);
    if (e == Event::none && left == 0) {
        M::fail_step_limit(p, s);
        e = Event::error;
    }
    return e;
}

// One step of a run (as M's step with no trace): the run's end again once
// it is over, the step limit's end once reached (or control gone astray,
// which comes first), else the instruction at the pc through the machine's
// one-instruction entry M::step_one(p, s), which expects neither.
template <class M>
[[gnu::always_inline]] inline Event step_machine(const typename M::Program& p, typename M::State& s,
                                                 std::uint64_t step_limit) {
    if (s.end != Event::none) return s.end;
    if (step_limit == 0 || s.steps < step_limit) [[likely]]
        return M::step_one(p, s);
    return advance<M, false>(p, s, step_limit, 1, nullptr);
}

// Runs a loaded program to its end with the options: output into
// options.out as it is printed (or into result.output), one trace line per
// executed instruction, the step limit, and the result's status, error and
// statistics.
template <class M>
void run_loop(const typename M::Program& p, typename M::State& s, const RunOptions& options,
              RunResult& result) {
    std::string change;
    typename M::Tracer tracer;
    for (;;) {
        const auto at = s.pc;
        change.clear();
        const Event e = options.trace ? advance<M, true>(p, s, options.step_limit, 1, &change)
                                      : advance<M, false>(p, s, options.step_limit, UINT64_MAX, nullptr);
        if (options.out && !s.output.empty()) {
            std::fwrite(s.output.data(), 1, s.output.size(), options.out);
            s.output.clear();
        }
        if (options.trace && e != Event::error) {
            if (options.out) std::fflush(options.out);
            tracer.write(options.trace, p, at, change);
        }
        if (e == Event::stop || e == Event::error) break;
    }
    if (options.out) std::fflush(options.out);
    result.status = s.status;
    result.error = s.error;
    result.output = std::move(s.output);
    result.stats = s.stats;
    result.stats.instructions = s.steps;
}

}  // namespace machines
