// A run session: one compiled program loaded on both machines, with
// everything a run view shows and controls. It keeps per machine a track
// (the machine's state plus the calls it made, the last source line it
// executed in each call and how much of the run's output it has printed)
// and a time line of snapshots of that track, so that every control goes
// forward or back to exactly the state a fresh run would have there.
//
// Guide for a viewer (a page's worker calls these through a thin binding):
//
//   machines::SessionInput in;                // from a compile result
//   in.has_t3 = true;  in.t3_text = ...;      in.t3_name = "prog.t3";
//   in.has_object = true; in.object_bytes = ...; in.object_name = "prog.out";
//   in.line_of_position = ...; in.t3_positions = ...;
//   in.functions = ...; in.globals = ...;
//   machines::Session session(std::move(in));  // both machines at their start
//   session.load_status(m) / load_error(m)     // a file that did not load: the
//       machine then stands still at its start, status(m) is its load status,
//       and controls drive only the other one; a machine given no file
//       stands still too, with no status
//
//   session.set_breakpoints({4, 9});          // by source line
//   session.start({.control = machines::Control::line, .drive = machines::Drive::both});
//   while (session.advance(budget) == machines::Progress::running) {
//       ... at most `budget` instructions per call, executed or replayed
//       ... (once per run, an error found inside a batch replays up to one
//       ... snapshot interval more); a page picks a budget that fits its
//       ... slice of time. Between calls a pause is session.cancel(): a
//       ... forward control leaves the machines where they stand, a backward
//       ... search goes back to where it started (at most one interval of
//       ... replay). busy() tells whether a control is under way.
//   }
//   using machines::Machine;
//   session.step_once(machines::Drive::icode)  // one instruction, in one call:
//       ... as starting a `step` and advancing it; true while it can go on
//   session.where(Machine::t3)   -> {tick, step, line, depth, status}
//   session.line(m), depth(m), frames(m), output(m), status(m), error(m),
//   stats(m), position(m); session.t3_state() (registers, flags, memory),
//   session.icode_state() (stack, bp, rads, retv, memory)
//   session.frame(m, i) for deep recursion reads one call of depth(m)
//   session.line_of_pc(m, pc), position_of_pc(m, pc) map every pc
//   session.following()   -> which machine the last control followed
//   session.history_bytes(m), snapshot_count(m), snapshot_interval(m)
//   session.set_step_limit(n) (resets the run), set_history_cap(bytes)
//
// A control started while another runs replaces it (the old one is
// cancelled where it stands). A `run` that never stops costs nothing
// between advance() calls: all work happens inside them.
//
// Steps and ticks. `step` is the count of executed instructions, the number
// `--stats` prints. `tick` is the position on the time line: one per call of
// the machine's step, so it equals `step` except after an end that executed
// nothing (the step limit, control where no instruction is), which is one
// tick past the last instruction. Seek goes to a tick. A view shows
// `step`; `tick` is for seeking and for a slider over the time line.
//
// Lines. The source line of a machine's pc comes from the compile: the
// icode position's line, and on the target the position that the .t3 line
// of the instruction was written for. The start-up code (positions 1 to
// STARTUP_END: the call of main and the stop, and on the target the
// instructions written for them and before them) has no line (0).
//
// A line starts where the instruction about to run has a source line that
// differs from the last line executed in the same call; a call starts with
// none, and a return gives the caller back its own, so the rest of a line
// after a call returns is no new start. Controls by line stop at line starts:
//   line      the next line start at any depth
//   over      the next line start at this depth or shallower, or a breakpoint
//   out       the first state after returning into the caller, or a breakpoint
//   run       the next breakpoint (a line start on a marked line), or the end
//             (a stop, an error or the step limit)
//   run_to_line  run with one more, temporary, breakpoint
// and their back_ forms find the latest such state before the current one
// (back_out: the start of the caller's line that made the call), or go to
// tick 0.
//
// Both machines. With Drive::both a control by line drives the two
// machines in turns within each advance() (half the budget each), each to
// its own next stop under the same rule, so a pause finds them side by
// side. The leader is the icode machine unless set otherwise (or the only
// one loaded); the other is held to it on a leash: it stops
// early once its output is no longer a prefix of the leader's, and once the
// leader has stopped, when it prints past the leader's output or has run
// far more ticks than the leader did. Where the two translations are the
// same program both stop at the same line, depth and output and
// following() is Following::both; where they differ, following() names the
// leader, and the other machine stands at its own next stop or where the
// leash held it. After `out` on both, where a return lands on one machine
// on the rest of the calling line and on the other on the next line's start
// (the target keeps a call's result in a register after a call made as a
// statement), the first runs on to that line start too. Controls by one
// instruction, seek and reset move each machine on its own time line.
//
// Time line. Each machine keeps a snapshot of its track every
// snapshot_interval ticks, memory in 1 KB pages shared with the previous
// snapshot wherever unchanged; when the snapshots' bytes (counted by
// capacity, pages shared counted once) would pass the history cap, every
// other one is dropped and the interval doubles. Going back restores the
// nearest snapshot at or before the target and replays; a run is
// deterministic, so this gives exactly the earlier state, output included.
// Searches backwards replay one snapshot interval at a time, latest first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icode/startup.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/t3.h"

namespace machines {

// The last position of the start-up code (`Call main`, then `Stop`).
constexpr int STARTUP_END = compiler::startup_end - 1;

struct SessionVariable {
    std::string name;
    int offset = 0;  // locals: frame offset (at bp - offset); globals: data address
    int size = 1;    // words
};

struct SessionFunction {
    std::string name;
    int position = 0;    // code position of its Func, 0 when never defined
    int parameters = 0;  // how many of `locals` are parameters (the first ones)
    std::vector<SessionVariable> locals;
};

// What a session loads: a compile's outputs and its viewer data.
struct SessionInput {
    bool has_t3 = false;
    std::string t3_text;
    std::string t3_name = "prog.t3";
    bool has_object = false;
    std::string object_bytes;
    std::string object_name = "prog.out";
    std::vector<int> line_of_position;  // per code position: source line, 0 for none
    std::vector<int> t3_positions;      // per line of the .t3 text: code position, -1 for none
    std::vector<SessionFunction> functions;
    std::vector<SessionVariable> globals;
};

enum class Machine : std::uint8_t { t3, icode };

constexpr std::uint64_t DEFAULT_SNAPSHOT_INTERVAL = 65536;  // ticks
constexpr std::size_t DEFAULT_HISTORY_CAP = 40'000'000;    // bytes per machine

struct SessionOptions {
    std::uint64_t step_limit = DEFAULT_STEP_LIMIT;  // 0: no limit
    std::uint64_t snapshot_interval = DEFAULT_SNAPSHOT_INTERVAL;
    std::size_t history_cap = DEFAULT_HISTORY_CAP;  // bytes per machine
    Machine leader = Machine::icode;                // whose stops Drive::both follows
};

enum class Drive : std::uint8_t { t3, icode, both };

enum class Control : std::uint8_t {
    step, back_step,   // one instruction (one tick)
    line, back_line,
    over, back_over,
    out, back_out,
    run, back_run,     // to a breakpoint, the end or the step limit; back: the previous breakpoint
    run_to_line,       // run with `Request::line` as a temporary breakpoint
    seek,              // to `Request::t3_tick` / `Request::icode_tick`
    reset,             // to tick 0
};

struct Request {
    Control control = Control::step;
    Drive drive = Drive::both;
    int line = 0;                 // run_to_line
    std::uint64_t t3_tick = 0;    // seek
    std::uint64_t icode_tick = 0;
};

enum class Progress : std::uint8_t { idle, running, done };

// Which machine the stops of the last control followed: both (the two
// stand at the same line, depth and output), or one of them.
enum class Following : std::uint8_t { both, t3, icode };

// A summary of where a machine stands.
struct Where {
    std::uint64_t tick = 0;
    std::uint64_t step = 0;      // as --stats prints it
    int line = 0;                // 0: no source line (start-up code, or unknown)
    std::size_t depth = 0;       // active calls
    std::optional<int> status;   // the exit status once the run has ended
    bool operator==(const Where&) const = default;
};

// One active call as the view shows it.
struct FrameView {
    std::string callee;        // the called function's name, "" if unknown
    int callee_position = 0;   // code position of its Func
    int return_position = 0;   // where the caller goes on, 0 if unknown
    int return_line = 0;       // its source line, 0 for none
    std::int32_t bp_at_call = 0;
};

// Everything a run view shows and controls of one program on both
// machines. Readers take the machine; one that did not load reads as a
// machine at its start that never moves.
class Session {
public:
    explicit Session(SessionInput input, SessionOptions options = {});
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;  // the time lines' pages are its own
    Session& operator=(const Session&) = delete;
    // A session moved from may only be destroyed or assigned to.

    // Loading.
    bool loaded(Machine m) const;
    int load_status(Machine m) const;              // 0, or the run tools' status for the file
    const std::string& load_error(Machine m) const;

    // Where a machine stands.
    Where where(Machine m) const;
    std::uint64_t tick(Machine m) const;
    std::uint64_t steps(Machine m) const;          // as --stats prints it
    std::size_t pc(Machine m) const;               // instruction index (t3) or code position (icode)
    int position(Machine m) const;                 // the code position of the pc, 0 for none
    int line(Machine m) const;                     // the source line of the pc, 0 for none
    std::size_t depth(Machine m) const;            // active calls
    std::vector<FrameView> frames(Machine m) const;  // innermost last
    FrameView frame(Machine m, std::size_t i) const; // i < depth(m), 0 outermost
    std::string_view output(Machine m) const;      // the run's output so far
    std::optional<int> status(Machine m) const;    // the exit status once ended, or the load status
    const std::string& error(Machine m) const;     // the error line once ended with an error
    Stats stats(Machine m) const;                  // instructions = steps(m)
    const T3State& t3_state() const;               // registers, flags, memory
    const IcodeState& icode_state() const;         // stack, bp, rads, retv, memory
    const T3Program& t3_program() const;
    const IcodeProgram& icode_program() const;

    // Per pc of a machine (0 to pc_count(m) - 1): its source line and code position.
    std::size_t pc_count(Machine m) const;
    int line_of_pc(Machine m, std::size_t pc) const;
    int position_of_pc(Machine m, std::size_t pc) const;

    // The time line of a machine.
    std::size_t history_bytes(Machine m) const;    // snapshots' bytes, by capacity
    std::size_t snapshot_count(Machine m) const;
    std::uint64_t snapshot_interval(Machine m) const;

    // Controls.
    void start(const Request& request);
    Progress advance(std::uint64_t budget);        // idle when no control is under way
    void cancel();
    bool busy() const;
    // One instruction on each machine the drive moves, in one call: the
    // same as start({.control = Control::step, .drive = drive}) followed by
    // advance(1). Answers whether one of those machines can still go on
    // (its status still empty); a page's single step needs no other call.
    bool step_once(Drive drive);
    Following following() const;

    // Breakpoints by source line; they apply from the next control on.
    void set_breakpoints(std::vector<int> lines);
    const std::vector<int>& breakpoints() const;

    // Settings. A new step limit or snapshot interval resets the run.
    void set_step_limit(std::uint64_t limit);
    std::uint64_t step_limit() const;
    void set_snapshot_interval(std::uint64_t ticks);
    void set_history_cap(std::size_t bytes);
    void set_leader(Machine m);
    Machine leader() const;

    const SessionInput& input() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace machines
