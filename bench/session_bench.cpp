// The run session's single-step path against the run loop, on recursive
// Fibonacci numbers. The single-step path is what a page does when the
// user steps one instruction at a time: one control (start a step, advance
// it by a budget of one) per instruction. The run loop is the run tools'
// loop over the same program (machines::run_t3 / run_icode). Beside them,
// the session's own loop: one `run` control to the end.
//
//   session_bench [N]            times both on fib(N) (default 22), best of 5,
//                                and prints nanoseconds per simulated instruction
//   session_bench N MODE MACHINE one pass for callgrind: MODE is load (the
//                                compile only), run (the run loop), bare (the
//                                machine's step once per instruction), least (the
//                                operation's own function called per instruction,
//                                no book kept: the floor of any session's single
//                                step), step (the
//                                single-step path, one call per control),
//                                control (the same by start and advance) or
//                                session (one `run` control of the session);
//                                MACHINE is t3 or icode
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/api.h"
#include "machines/icode_machine.h"
#include "machines/session.h"
#include "machines/t3.h"

namespace {

using machines::Machine;

std::string fib_source(int n) {
    return "fib(n) {\n  if (n < 2) return n;\n  else return fib(n - 1) + fib(n - 2);\n}\n"
           "main() { print(fib(" +
           std::to_string(n) + "), \"\\n\"); }\n";
}

machines::SessionInput input_of(const compiler::Result& r) {
    machines::SessionInput in;
    in.has_t3 = r.t3.written;
    in.t3_text = r.t3.bytes;
    in.has_object = r.out.written;
    in.object_bytes = r.out.bytes;
    in.line_of_position = r.line_of_position;
    in.t3_positions = r.t3_positions;
    for (const compiler::Function& f : r.functions) in.functions.push_back({f.name, f.position, f.parameters, {}});
    return in;
}

// The run loop: instructions executed.
std::uint64_t run_loop(const machines::SessionInput& in, Machine m) {
    machines::RunOptions o;
    machines::RunResult r;
    if (m == Machine::t3) {
        r = machines::run_t3_text(in.t3_text, "prog.t3", o);
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.object_bytes.data());
        r = machines::run_icode_bytes({bytes, in.object_bytes.size()}, "prog.out", o);
    }
    return r.stats.instructions;
}

// The machine's own single step, called once per instruction: the floor
// of any path that stops after every instruction.
std::uint64_t bare_steps(const machines::SessionInput& in, Machine m) {
    machines::RunResult failed;
    if (m == Machine::t3) {
        machines::T3Program p;
        machines::load_t3(in.t3_text, "prog.t3", p, failed);
        machines::T3State s;
        while (s.end == machines::Event::none) machines::step_t3(p, s, machines::DEFAULT_STEP_LIMIT);
        return s.steps;
    }
    machines::IcodeProgram p;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.object_bytes.data());
    machines::load_icode({bytes, in.object_bytes.size()}, "prog.out", p, failed);
    machines::IcodeState s;
    while (s.end == machines::Event::none) machines::step_icode(p, s, machines::DEFAULT_STEP_LIMIT);
    return s.steps;
}

// The least a single step through any session can cost: per instruction,
// the operation's own function for the pc called (as the session's table
// holds it) and whether the run goes on, with no book kept (no line, no
// tick, no frames, no snapshots), in the loop itself as the session's step
// is in the bench's loop.
template <class M>
struct Least {
    typename M::Program program;
    typename M::State state;
    std::vector<typename M::StepOne> rows;  // per pc
};

template <class M>
bool least_step(Least<M>& l) {
    const auto pc = static_cast<std::size_t>(l.state.pc);
    if (pc >= l.rows.size()) [[unlikely]]
        return M::step_one(l.program, l.state) == machines::Event::none || l.state.end == machines::Event::none;
    const machines::Event e = l.rows[pc](l.program, l.state);
    return e == machines::Event::none || l.state.end == machines::Event::none;
}

template <class M>
std::uint64_t least_steps(Least<M>& l, std::size_t pcs) {
    for (std::size_t pc = 0; pc < pcs; ++pc) l.rows.push_back(M::step_entry(l.program, pc));
    while (least_step(l)) {
    }
    return l.state.steps;
}

std::uint64_t least_steps(const machines::SessionInput& in, Machine m) {
    machines::RunResult failed;
    if (m == Machine::t3) {
        Least<machines::T3Machine> l;
        machines::load_t3(in.t3_text, "prog.t3", l.program, failed);
        return least_steps(l, l.program.code.size());
    }
    Least<machines::IcodeMachine> l;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.object_bytes.data());
    machines::load_icode({bytes, in.object_bytes.size()}, "prog.out", l.program, failed);
    return least_steps(l, static_cast<std::size_t>(l.program.code_top));
}

// The single-step path: one control of one instruction per instruction,
// one call each (Session::step_once), as the page's worker steps.
std::uint64_t single_steps(const machines::SessionInput& in, Machine m) {
    machines::Session s(in);
    const machines::Drive drive = m == Machine::t3 ? machines::Drive::t3 : machines::Drive::icode;
    while (s.step_once(drive)) {
    }
    return s.steps(m);
}

// The same control as three calls: the status, a `step` started, advanced
// by one.
std::uint64_t control_steps(const machines::SessionInput& in, Machine m) {
    machines::Session s(in);
    const machines::Request step{.control = machines::Control::step,
                                 .drive = m == Machine::t3 ? machines::Drive::t3 : machines::Drive::icode};
    while (!s.status(m)) {
        s.start(step);
        s.advance(1);
    }
    return s.steps(m);
}

// The session's own loop: one `run` control to the end, in slices of a
// million instructions, each instruction checked for a stop.
std::uint64_t session_run(const machines::SessionInput& in, Machine m) {
    machines::Session s(in);
    s.start({.control = machines::Control::run, .drive = m == Machine::t3 ? machines::Drive::t3 : machines::Drive::icode});
    while (s.advance(1 << 20) == machines::Progress::running) {
    }
    return s.steps(m);
}

enum class Path { run_loop, bare_steps, single_steps, session_run };

std::uint64_t run_path(Path path, const machines::SessionInput& in, Machine m) {
    switch (path) {
    case Path::run_loop: return run_loop(in, m);
    case Path::bare_steps: return bare_steps(in, m);
    case Path::single_steps: return single_steps(in, m);
    case Path::session_run: return session_run(in, m);
    }
    return 0;
}

double best_ns(const machines::SessionInput& in, Machine m, Path path, std::uint64_t& count) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        count = run_path(path, in, m);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 22;
    const compiler::Result compiled = compiler::compile_source(fib_source(n), "fib.c");
    const machines::SessionInput in = input_of(compiled);
    if (argc > 3) {
        const Machine m = std::strcmp(argv[3], "t3") == 0 ? Machine::t3 : Machine::icode;
        std::uint64_t count = 0;
        if (std::strcmp(argv[2], "run") == 0) count = run_loop(in, m);
        else if (std::strcmp(argv[2], "step") == 0) count = single_steps(in, m);
        else if (std::strcmp(argv[2], "control") == 0) count = control_steps(in, m);
        else if (std::strcmp(argv[2], "session") == 0) count = session_run(in, m);
        else if (std::strcmp(argv[2], "bare") == 0) count = bare_steps(in, m);
        else if (std::strcmp(argv[2], "least") == 0) count = least_steps(in, m);
        std::printf("%llu\n", static_cast<unsigned long long>(count));
        return 0;
    }
    std::printf("ns per simulated instruction, fib(%d), best of 5\n", n);
    std::printf("machine  instructions  run loop  bare step  single step  ratio  session run  ratio\n");
    for (Machine m : {Machine::t3, Machine::icode}) {
        std::uint64_t run_count = 0, bare_count = 0, step_count = 0, session_count = 0;
        const double run = best_ns(in, m, Path::run_loop, run_count);
        const double bare = best_ns(in, m, Path::bare_steps, bare_count);
        const double step = best_ns(in, m, Path::single_steps, step_count);
        const double session = best_ns(in, m, Path::session_run, session_count);
        if (run_count != bare_count || run_count != step_count || run_count != session_count) {
            std::printf("the paths executed different counts\n");
            return 1;
        }
        const auto count = static_cast<double>(run_count);
        std::printf("%-7s %13llu %9.2f %10.2f %12.2f %6.1f %12.2f %6.1f\n", m == Machine::t3 ? "t3" : "icode",
                    static_cast<unsigned long long>(run_count), run / count, bare / count, step / count, step / run,
                    session / count, session / run);
    }
    return 0;
}
