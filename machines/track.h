// One machine of a run session: its loaded program, its live state, the
// session's book beside it (the calls as they were executed, the last
// source line executed in the current call, how much of the run's output
// has been printed), the run's whole output once, and its time line.
//
// A tick is one call of the machine's step, with the book kept up to date
// around it: the line about to run becomes the call's last line, a call
// pushes a frame that keeps that line and starts the callee with none, a
// return gives it back, printed text moves to the run's output (which a
// replay finds there already), and a snapshot is taken where one is due.
// Everything the stops look at is in the state and the book, so a replay
// from a snapshot meets them exactly as the first run did.
//
// Batches. Where the instructions from the pc on have one source line and
// none of them but the last jumps or returns (a call, a stop and a position
// without an instruction each stand alone), they run as one batch: no
// state inside it can meet a stop (its line is the call's last line, its
// depth that of its first state), so running them one by one would stop
// nowhere in between. A batch ends before the next snapshot is due and
// before the step limit; one that ends the run (an error) is undone by a
// replay from the nearest snapshot, tick by tick to the end, so that the
// ticks of an end are counted exactly as a single step counts them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/registers.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/session.h"
#include "machines/t3.h"
#include "machines/timeline.h"

namespace machines {

constexpr std::size_t T3_BP_REGISTER = base::reg_bp;

// What stops a search, forward or back. A line start is a state whose pc
// has a source line other than the last line executed in its call.
struct Goal {
    bool at_line = false;        // a line start with at most depth_most calls active
    bool at_breakpoint = false;  // a line start on a marked line, at any depth
    bool at_depth = false;       // any state with at most depth_most calls active
    std::size_t depth_most = SIZE_MAX;
    int extra_line = 0;          // a temporary breakpoint (0: none)
};

// Per source line: marked by a breakpoint.
using Marks = std::vector<bool>;

// What a tick books around the instruction at a pc.
enum class PcKind : std::uint8_t { plain, call, ret };

// How a tick of the instruction at a pc may go when nothing else is due:
// the full way (it prints, or no instruction starts there); the shortest
// way, the line and the step alone (it neither calls nor returns and has a
// source line); or the short way through a function of its own (a call
// whose callee is known, a return, an instruction without a line).
enum class TickWay : std::uint8_t { full, line_and_step, framed };

// Per pc, what a tick reads in one go: the machine's one-instruction entry
// for the instruction there, its source line (0 for none), whether it
// calls or returns, and the way its tick may go.
template <class M>
struct PcRow {
    typename M::StepOne step = nullptr;
    std::int32_t line = 0;
    PcKind kind = PcKind::plain;
    TickWay way = TickWay::full;
};

// Per pc of a call that goes to a known place: the callee's pc and the pc
// where the caller goes on (what the call's frame records).
struct CallRow {
    std::int32_t callee_pc = 0;
    std::int32_t return_pc = 0;
};

// Whether a running machine's pc always has a row: the target's pc is the
// index of an instruction or of the end marker after the last one, which
// its step reads without a check; an icode pc may be any position.
template <class M>
inline constexpr bool pc_always_has_row = std::is_same_v<M, T3Machine>;

template <class M>
struct Track {
    using Program = typename M::Program;
    using State = typename M::State;

    Track(std::uint64_t interval, std::size_t cap) : timeline(interval, cap) {}

    bool present = false;  // a file was given
    bool loaded = false;
    int load_status = 0;
    std::string load_error;
    Program program;
    State state;
    Book book;
    std::string history;           // everything the run has printed so far
    std::vector<int> pc_line;      // per pc: its source line, 0 for none
    std::vector<int> pc_position;  // per pc: its code position, 0 for none
    std::vector<std::uint32_t> pc_run;  // per pc: instructions that may run as one batch, at least 1
    std::vector<PcRow<M>> pc_rows; // per pc: its entry, line and kind, for the ticks
    std::vector<CallRow> pc_calls; // per pc: where a call there goes and returns to
    std::size_t pc_row_count = 0;  // pc_rows.size(), read by every tick
    Timeline<State> timeline;
    std::uint64_t step_limit = DEFAULT_STEP_LIMIT;
    std::uint64_t steps_free = DEFAULT_STEP_LIMIT - 1;  // a step runs while steps <= this
    // Ticks before this one need nothing but the step and the line: the run
    // goes on, no snapshot is due after them and the step limit is not
    // reached. 0 wherever the state, the time line or the limit change other
    // than by such a tick (then the next tick goes the full way and finds it
    // again), and once the run is over.
    std::uint64_t quick_until = 0;

    void set_step_limit(std::uint64_t limit) {
        step_limit = limit;
        steps_free = limit - 1;  // wraps to the largest count for no limit (0)
        quick_until = 0;
    }

    bool ended() const { return !loaded || state.end != Event::none; }
    std::size_t pc() const { return static_cast<std::size_t>(state.pc); }
    int line() const { return pc() < pc_line.size() ? pc_line[pc()] : 0; }
    int position() const { return pc() < pc_position.size() ? pc_position[pc()] : 0; }

    // Back to tick 0, the time line emptied.
    void reset() {
        state = State{};
        book = Book{};
        timeline.clear();
        if (loaded) timeline.take(state, book);
        quick_until = 0;
    }

    // One tick; false when the run is over (then nothing changes). The
    // book changes only where it must: the last line where the pc has one,
    // a frame where the instruction calls or returns, the output where it
    // printed, a snapshot where one is due. The common tick, an instruction
    // that does not print, with no snapshot due after it and the step limit
    // not reached, is the line and the step (and a call's or return's frame
    // in a function of its own); where it ends the run it goes on to the
    // rest of the book; any other tick goes the full way.
    [[gnu::always_inline]] bool tick() {
        const std::size_t at = pc();
        const std::uint64_t now = book.tick;
        if (now < quick_until && has_row(at)) [[likely]] {
            const PcRow<M>& row = pc_rows.data()[at];
            if (row.way == TickWay::line_and_step) [[likely]] {
                book.last_line = row.line;  // it has one
                book.tick = now + 1;  // the step does not read the book
                const Event e = row.step(program, state);
                if (e == Event::none) [[likely]] return true;
                return after_quick_stop(e);
            }
            if (row.way == TickWay::framed) {
                if (row.kind == PcKind::call) return framed_tick<PcKind::call>(at);
                if (row.kind == PcKind::ret) return framed_tick<PcKind::ret>(at);
                return framed_tick<PcKind::plain>(at);
            }
        }
        return slow_tick();
    }

    // A tick the short way of a call, a return or an instruction without a
    // line (its pc has a row), one function for each. The book is kept
    // before the step, from what the row knows (a call's callee and return
    // pc), so that nothing lives across the step; a step that fails takes
    // it back, as if it had not been kept.
    template <PcKind K>
    [[gnu::noinline]] bool framed_tick(std::size_t at) {
        const PcRow<M>& row = pc_rows.data()[at];
        if (row.line != 0) book.last_line = row.line;
        if constexpr (K == PcKind::call) enter(pc_calls.data()[at].callee_pc, pc_calls.data()[at].return_pc, bp());
        if constexpr (K == PcKind::ret) {
            line_before_return = book.last_line;
            returned_from = book.frames.empty() ? std::nullopt : std::optional<RawFrame>(book.frames.back());
            leave();
        }
        ++book.tick;
        const Event e = row.step(program, state);
        if (e == Event::none) [[likely]] return true;
        return framed_stop<K>(e);
    }
    // After a framed tick whose step stopped or failed: the book of a call
    // or return that failed taken back, then the rest of the book.
    template <PcKind K>
    [[gnu::noinline]] bool framed_stop(Event e) {
        if (e == Event::error && K == PcKind::call) leave();
        if (e == Event::error && K == PcKind::ret) {
            if (returned_from) book.frames.push_back(*returned_from);
            book.last_line = line_before_return;
        }
        return after_quick_stop(e);
    }

    // The rest of the book after a tick the short way, counted, whose step
    // stopped or failed.
    [[gnu::noinline]] bool after_quick_stop(Event e) {
        quick_until = 0;
        return after_step(e);
    }

    // Whether the pc of a running machine has a row (a tick before
    // quick_until has a running machine).
    bool has_row(std::size_t at) const {
        if constexpr (pc_always_has_row<M>) return true;
        return at < pc_row_count;
    }

    // A tick the full way, from a tick that could not take the short one,
    // which then finds how far the short way goes from here.
    [[gnu::noinline]] bool slow_tick() {
        const bool going = full_tick();
        find_quick_until();
        return going;
    }

    // A tick the full way. Like every change of the state other than a tick
    // the short way, it leaves quick_until to be found again.
    [[gnu::always_inline]] bool full_tick() {
        quick_until = 0;
        if (ended()) return false;
        const std::size_t at = pc();
        PcKind kind = PcKind::plain;
        if (at < pc_row_count) [[likely]] {  // every target pc; an icode pc may be any position
            const PcRow<M>& row = pc_rows.data()[at];
            if (row.line != 0) book.last_line = row.line;
            kind = row.kind;
        }
        const Event e = kind == PcKind::plain ? step() : step_and_book(at, kind);
        ++book.tick;
        return after_step(e);
    }

    // The book after a step of event e and its tick counted: the output
    // moved, a snapshot where one is due; whether the run goes on.
    bool after_step(Event e) {
        if (e != Event::none) [[unlikely]]  // it printed or the run is over
            if (!state.output.empty()) drain();
        if (timeline.due(book.tick)) [[unlikely]] timeline.take(state, book);
        return e == Event::none || state.end == Event::none;  // none: the run goes on
    }

    void find_quick_until() {
        if (ended() || timeline.count() == 0) {
            quick_until = 0;
            return;
        }
        // the tick after the last quick one must not be due; steps and
        // ticks go up together, so the limit is that many ticks away
        const std::uint64_t snapshot = timeline.next_due() - 1;
        if (state.steps > steps_free || book.tick >= snapshot) {
            quick_until = 0;
            return;
        }
        quick_until = book.tick + std::min(steps_free - state.steps, snapshot - book.tick - 1) + 1;
    }

    // Runs at most `most` ticks (at least one), as one batch where the pc's
    // run allows; answers the ticks done (0 once the run is over).
    std::uint64_t ticks(std::uint64_t most) {
        if (ended() || most == 0) return 0;
        std::uint64_t k = std::min<std::uint64_t>(most, pc() < pc_run.size() ? pc_run[pc()] : 1);
        k = std::min(k, timeline.next_due() - book.tick);
        if (step_limit != 0) k = std::min(k, step_limit - std::min(step_limit, state.steps));
        if (k <= 1) {
            full_tick();
            return 1;
        }
        return batch(k);
    }

    bool meets(const Goal& g, const Marks& marks) const {
        const bool shallow = book.frames.size() <= g.depth_most;
        if (g.at_depth && shallow) return true;
        const int l = line();
        if (l == 0 || l == book.last_line) return false;
        if (g.at_breakpoint &&
            (l == g.extra_line || (static_cast<std::size_t>(l) < marks.size() && marks[static_cast<std::size_t>(l)])))
            return true;
        return g.at_line && shallow;
    }

    // Puts the state where tick `target` is reached by running forward:
    // stays when already between the nearest snapshot and the target.
    void approach(std::uint64_t target) {
        if (!loaded) return;
        const auto& snap = timeline.at_or_before(target);
        if (book.tick >= snap.book.tick && book.tick <= target) return;
        Timeline<State>::restore(snap, state, book);
        quick_until = 0;
    }

    // Restores the snapshot at or before `tick`.
    void restore(std::uint64_t tick) {
        if (!loaded) return;
        Timeline<State>::restore(timeline.at_or_before(tick), state, book);
        quick_until = 0;
    }

private:
    // What a framed tick of a return keeps to take it back.
    std::optional<RawFrame> returned_from;
    std::int32_t line_before_return = 0;

    std::int32_t bp() const {
        if constexpr (std::is_same_v<M, T3Machine>) return state.reg[T3_BP_REGISTER];
        else return state.bp;
    }
    void enter(std::int32_t callee_pc, std::int32_t return_pc, std::int32_t bp) {
        book.frames.push_back(RawFrame{callee_pc, return_pc, bp, book.last_line});
        book.last_line = 0;
    }
    void leave() {
        if (book.frames.empty()) return;
        book.last_line = book.frames.back().caller_line;
        book.frames.pop_back();
    }

    // One step of the call or return at `at`, and the book's frames; the
    // step's event.
    Event step_and_book(std::size_t at, PcKind kind);
    // One step of a run that is not over, through the machine's
    // one-instruction entry unless the step limit is reached.
    [[gnu::always_inline]] Event step() {
        if (state.steps <= steps_free) [[likely]]
            return M::step_one(program, state);
        return advance<M, false>(program, state, step_limit, 1, nullptr);
    }
    // Whether a batch of k from pc0, `done` of them run, returned from a
    // call (only its last instruction can); `calls` the machine's count of
    // calls before it.
    bool returned(std::size_t pc0, std::uint64_t k, std::uint64_t done, std::size_t calls) const;
    std::size_t call_count() const;

    std::uint64_t batch(std::uint64_t k) {
        const std::uint64_t tick0 = book.tick, steps0 = state.steps;
        const std::size_t pc0 = pc(), calls = call_count();
        if (const int l = line(); l != 0) book.last_line = l;
        advance<M, false>(program, state, step_limit, k, nullptr);
        if (state.end != Event::none) {
            restore(tick0);
            while (book.tick < tick0) full_tick();
            while (full_tick()) {
            }
            return book.tick - tick0;
        }
        book.tick += state.steps - steps0;
        if (returned(pc0, k, state.steps - steps0, calls)) leave();
        if (!state.output.empty()) drain();
        if (timeline.due(book.tick)) timeline.take(state, book);
        quick_until = 0;  // the next tick goes the full way and finds it again
        return book.tick - tick0;
    }

    // Moves what the step printed into the run's output.
    void drain() {
        const std::size_t n = state.output.size();
        if (book.out_len + n > history.size()) {
            history.resize(book.out_len);
            history.append(state.output);
        }
        book.out_len += n;
        state.output.clear();
    }
};

template <>
inline Event Track<T3Machine>::step_and_book(std::size_t at, PcKind kind) {
    const std::int32_t bp_at_call = bp();
    const Event e = step();
    if (e == Event::error) return e;
    if (kind == PcKind::call) enter(static_cast<std::int32_t>(state.pc), static_cast<std::int32_t>(at + 1), bp_at_call);
    else leave();
    return e;
}

template <>
inline std::size_t Track<T3Machine>::call_count() const {
    return book.frames.size();
}
template <>
inline bool Track<T3Machine>::returned(std::size_t pc0, std::uint64_t k, std::uint64_t done, std::size_t) const {
    const std::size_t last = pc0 + static_cast<std::size_t>(k) - 1;
    return done == k && last < program.code.size() && program.code[last].op == T3Op::jr;
}

template <>
inline std::size_t Track<IcodeMachine>::call_count() const {
    return state.frame_count;
}
template <>
inline bool Track<IcodeMachine>::returned(std::size_t, std::uint64_t, std::uint64_t, std::size_t calls) const {
    return state.frame_count < calls;
}

template <>
inline Event Track<IcodeMachine>::step_and_book(std::size_t, PcKind) {
    const std::size_t calls = state.frame_count;
    const std::int32_t bp_at_call = bp();
    const Event e = step();
    if (e == Event::error) return e;
    if (state.frame_count > calls) enter(state.pc, state.rads, bp_at_call);
    else if (state.frame_count < calls) leave();
    return e;
}

// The source line of a code position: 0 for the start-up code and for
// positions the compile gave no line.
int source_line_of(const std::vector<int>& line_of_position, int position);

// Loads the machine's file from the input, if it has one, and fills the
// tables of the track's pcs (track.cpp).
void load_track(Track<T3Machine>& t3, const SessionInput& input);
void load_track(Track<IcodeMachine>& icode, const SessionInput& input);

}  // namespace machines
