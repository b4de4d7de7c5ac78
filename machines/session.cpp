// The run session: two tracks (machines/track.h) and the job of the control
// under way. A job is one leg per machine it drives; a leg is a forward run
// to a goal, a seek to a tick, or a backward search (replay one snapshot
// interval at a time, latest first, noting the last state meeting the
// goal, then seek there). advance() shares its budget between the legs in
// turns, the leader's first, so both machines move side by side; the
// other machine's forward leg is leashed to the leader's output and ticks.
// After `out` on both, one more leg may bring the machine left in the
// middle of the calling line to the line start the other stands on. A step
// of one instruction takes no leg: the next advance() ticks the machines,
// the one a drive steps directly (which one is found when they load).
#include "machines/session.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "machines/track.h"

namespace machines {

namespace {

enum class LegKind : std::uint8_t { forward, seek, backward };

struct Leg {
    Machine machine = Machine::icode;
    LegKind kind = LegKind::forward;
    Goal goal;
    std::uint64_t most = UINT64_MAX;  // forward: at most this many ticks
    std::uint64_t done = 0;           // ticks run so far
    bool leashed = false;             // forward: held to the leader's output and ticks
    bool aligning = false;            // after `out`: to the line start the other machine stands on
    bool finished = false;
    // seek, and a backward search once it knows its target
    std::uint64_t target = 0;
    bool approached = false;
    // backward search
    std::uint64_t before = 0;         // states before this tick are searched
    std::uint64_t from = 0;           // the snapshot of the interval being scanned
    bool scanning = false;            // the interval's snapshot is restored
    std::optional<std::uint64_t> found;
    std::optional<std::uint64_t> origin;  // a backward search: the tick it started from
};

// Ticks the leashed machine may run past what the leader ran.
constexpr std::uint64_t LEASH_FACTOR = 16;
constexpr std::uint64_t LEASH_SLACK = 65536;

}  // namespace

struct Session::Impl {
    SessionInput input;
    SessionOptions options;
    Track<T3Machine> t3;
    Track<IcodeMachine> icode;
    std::vector<int> breakpoints;
    std::array<Leg, 2> leg_rows;  // the job: leg_rows[0 .. leg_count)
    std::size_t leg_count = 0;
    Marks marks;                  // the breakpoints by line
    std::size_t agreed = 0;       // the two runs' outputs are the same up to here
    Drive driven = Drive::both;
    Following following = Following::both;

    Impl(SessionInput in, SessionOptions opt)
        : input(std::move(in)), options(opt), t3(opt.snapshot_interval, opt.history_cap),
          icode(opt.snapshot_interval, opt.history_cap) {
        load_track(t3, input);
        load_track(icode, input);
        t3.set_step_limit(options.step_limit);
        icode.set_step_limit(options.step_limit);
        t3.reset();
        icode.reset();
        find_drives();
        following = initial_following();
    }

    // ---- machines by name ---------------------------------------------

    template <class F>
    decltype(auto) with(Machine m, F&& f) {
        return m == Machine::t3 ? f(t3) : f(icode);
    }
    template <class F>
    decltype(auto) with(Machine m, F&& f) const {
        return m == Machine::t3 ? f(t3) : f(icode);
    }
    bool loaded(Machine m) const {
        return with(m, [](const auto& t) { return t.loaded; });
    }
    Machine leader() const {
        const Machine other = options.leader == Machine::t3 ? Machine::icode : Machine::t3;
        return loaded(options.leader) || !loaded(other) ? options.leader : other;
    }
    static Following following_of(Machine m) { return m == Machine::t3 ? Following::t3 : Following::icode; }

    std::span<Leg> legs() { return std::span<Leg>(leg_rows.data(), leg_count); }
    std::span<const Leg> legs() const { return std::span<const Leg>(leg_rows.data(), leg_count); }

    struct Machines {
        std::array<Machine, 2> rows{};
        std::size_t count = 0;
        std::span<const Machine> all() const { return std::span<const Machine>(rows.data(), count); }
    };

    // A step of one instruction under way, and which machines it moves:
    // the one driven machine, or the driven rows in turn.
    enum class StepPlan : std::uint8_t { none, t3, icode, rows };
    StepPlan step_plan = StepPlan::none;
    bool stepping() const { return step_plan != StepPlan::none; }
    Control job_control = Control::step;  // the control of the job under way

    // The machines each drive moves, found again when the leader changes.
    std::array<Machines, 3> drive_rows{};
    std::array<StepPlan, 3> step_plans{};  // per drive: how a step moves its machines
    // All ones while nothing is under way, 0 while a control is, found
    // again wherever the job changes (note_job): a drive's plan masked with
    // it is none while a control is under way, so that a step started in one
    // call reads one entry.
    std::uint8_t idle_mask = 0;
    void note_job() { idle_mask = leg_count != 0 || stepping() ? 0 : UINT8_MAX; }
    StepPlan idle_plan(std::size_t drive) const {
        static_assert(static_cast<int>(StepPlan::none) == 0);
        return static_cast<StepPlan>(static_cast<std::uint8_t>(step_plans[drive]) & idle_mask);
    }
    void find_drives() {
        for (Drive d : {Drive::t3, Drive::icode, Drive::both}) {
            const Machines ms = find_driven(d);
            drive_rows[static_cast<std::size_t>(d)] = ms;
            step_plans[static_cast<std::size_t>(d)] = ms.count != 1           ? StepPlan::rows
                                                      : ms.rows[0] == Machine::t3 ? StepPlan::t3
                                                                                  : StepPlan::icode;
        }
        note_job();
    }
    const Machines& driven_machines(Drive d) const { return drive_rows[static_cast<std::size_t>(d) % drive_rows.size()]; }

    // The machines a drive moves, the leader first.
    Machines find_driven(Drive d) const {
        Machines out;
        const Machine first = leader();
        const Machine second = first == Machine::t3 ? Machine::icode : Machine::t3;
        for (Machine m : {first, second}) {
            const bool wanted = d == Drive::both || (d == Drive::t3) == (m == Machine::t3);
            if (wanted && loaded(m)) out.rows[out.count++] = m;
        }
        return out;
    }

    Following initial_following() const {
        return loaded(Machine::t3) && loaded(Machine::icode) ? Following::both : following_of(leader());
    }

    // The two outputs are the same. A run's output only grows, the same
    // on every replay, so how far the two agree is found once.
    bool same_output() {
        const std::size_t n = t3.book.out_len;
        if (icode.book.out_len != n) return false;
        const std::size_t known = std::min(t3.history.size(), icode.history.size());
        while (agreed < n && agreed < known && t3.history[agreed] == icode.history[agreed]) ++agreed;
        return agreed >= n;
    }

    // Both machines stand at the same line and depth with the same output.
    bool in_step() {
        return t3.line() == icode.line() && t3.book.frames.size() == icode.book.frames.size() && same_output();
    }

    void settle_following() { settle_following(driven_machines(driven)); }
    void settle_following(const Machines& ms) {
        if (ms.count == 2) following = in_step() ? Following::both : following_of(leader());
        else if (ms.count == 1) following = following_of(ms.rows[0]);
    }

    // ---- starting a control --------------------------------------------

    void start(const Request& r) {
        if (leg_count != 0 || stepping()) cancel();
        driven = static_cast<Drive>(static_cast<std::size_t>(r.drive) % drive_rows.size());
        job_control = r.control;
        if (r.control == Control::step) {
            // one instruction needs no leg: the next advance() ticks each machine
            step_plan = step_plans[static_cast<std::size_t>(driven)];
            idle_mask = 0;  // a step under way
            return;
        }
        const Machines& ms = driven_machines(driven);
        if (r.control == Control::reset) {
            for (Machine m : ms.all()) with(m, [](auto& t) { t.reset(); });
            settle_following();
            return;
        }
        for (std::size_t i = 0; i < ms.count; ++i) {
            Leg leg = leg_for(r, ms.rows[i]);
            leg.leashed = i > 0 && leg.kind == LegKind::forward && r.control != Control::step;
            leg_rows[leg_count++] = leg;
        }
        note_job();
    }

    void set_breakpoints(std::vector<int> lines) {
        breakpoints = std::move(lines);
        marks.clear();
        for (int line : breakpoints) {
            if (line <= 0) continue;
            const auto l = static_cast<std::size_t>(line);
            if (marks.size() <= l) marks.resize(l + 1, false);
            marks[l] = true;
        }
    }

    Leg leg_for(const Request& r, Machine m) const {
        Leg leg;
        leg.machine = m;
        const std::size_t depth = with(m, [](const auto& t) { return t.book.frames.size(); });
        const std::uint64_t now = with(m, [](const auto& t) { return t.book.tick; });
        const std::size_t caller = depth == 0 ? 0 : depth - 1;
        switch (r.control) {
        case Control::step: leg.most = 1; break;
        case Control::line: leg.goal = {.at_line = true}; break;
        case Control::over: leg.goal = {.at_line = true, .at_breakpoint = true, .depth_most = depth}; break;
        case Control::out:
            leg.goal = {.at_breakpoint = true, .at_depth = depth > 0, .depth_most = caller};
            break;
        case Control::run: leg.goal = {.at_breakpoint = true}; break;
        case Control::run_to_line: leg.goal = {.at_breakpoint = true, .extra_line = r.line}; break;
        case Control::back_step:
            leg.kind = LegKind::seek;
            leg.target = now == 0 ? 0 : now - 1;
            break;
        case Control::seek:
            leg.kind = LegKind::seek;
            leg.target = m == Machine::t3 ? r.t3_tick : r.icode_tick;
            break;
        case Control::back_line: back(leg, now, {.at_line = true}); break;
        case Control::back_over: back(leg, now, {.at_line = true, .at_breakpoint = true, .depth_most = depth}); break;
        // back to the start of the line that made the call: a line start,
        // the same on both machines, where the state just before the call
        // is on one the start of its line and on the other not
        case Control::back_out: back(leg, now, {.at_line = true, .depth_most = caller}); break;
        case Control::back_run: back(leg, now, {.at_breakpoint = true}); break;
        case Control::reset: break;
        }
        return leg;
    }

    void back(Leg& leg, std::uint64_t now, Goal goal) const {
        leg.kind = LegKind::backward;
        leg.goal = goal;
        leg.before = now;
        leg.origin = now;
        if (now == 0) {
            leg.kind = LegKind::seek;
            return;
        }
        leg.from = with(leg.machine, [now](const auto& t) { return t.timeline.at_or_before(now - 1).book.tick; });
    }

    // Ends the job where it stands; a backward search, which replays
    // earlier states, first goes back to the tick it started from.
    void cancel() {
        if (leg_count == 0 && !stepping()) return;
        for (Leg& leg : legs()) {
            if (leg.finished || !leg.origin) continue;
            leg.kind = LegKind::seek;
            leg.target = *leg.origin;
            leg.approached = false;
            while (!leg.finished) run_leg(leg, UINT64_MAX);
        }
        if (leg_count == 0 && !stepping()) return;
        leg_count = 0;
        step_plan = StepPlan::none;
        note_job();
        settle_following();
    }

    // ---- advancing -----------------------------------------------------

    Progress advance(std::uint64_t budget) {
        if (stepping()) return step_once(budget);
        return advance_legs(budget);
    }

    // The step of one instruction under way, by the next advance().
    Progress step_once(std::uint64_t budget) {
        if (budget == 0) return Progress::running;
        const StepPlan plan = step_plan;
        step_plan = StepPlan::none;
        idle_mask = UINT8_MAX;  // a step has no leg
        tick_driven(plan);
        return Progress::done;
    }

    // A step of one instruction started and done in one go. With nothing
    // under way and one machine driven (the common case: one entry read)
    // it goes straight to that machine's tick. That case is tick_driven's,
    // written out again here: through tick_driven g++ lays the loop out
    // dearer by some 3 native instructions a step on the target.
    bool step_now(Drive d) {
        auto row = static_cast<std::size_t>(d);
        if (row >= step_plans.size()) [[unlikely]] row %= step_plans.size();
        const StepPlan plan = idle_plan(row);
        if (plan == StepPlan::t3) {
            following = Following::t3;
            return t3.tick();
        }
        if (plan == StepPlan::icode) {
            following = Following::icode;
            return icode.tick();
        }
        return step_now_otherwise(static_cast<Drive>(row));
    }
    // The same with a control under way, which ends first, or both driven.
    [[gnu::noinline]] bool step_now_otherwise(Drive d) {
        if (leg_count != 0 || stepping()) cancel();
        const StepPlan plan = step_plans[static_cast<std::size_t>(d)];
        if (plan == StepPlan::rows) driven = d;  // what tick_rows moves
        return tick_driven(plan);
    }

    // One tick of each machine the plan moves; whether one of them can go
    // on. One machine alone is followed.
    bool tick_driven(StepPlan plan) {
        if (plan == StepPlan::t3) {
            following = Following::t3;
            return t3.tick();
        }
        if (plan == StepPlan::icode) {
            following = Following::icode;
            return icode.tick();
        }
        return tick_rows();
    }
    [[gnu::noinline]] bool tick_rows() {
        const Machines& ms = driven_machines(driven);
        bool going = false;
        for (std::size_t i = 0; i < ms.count; ++i) going |= with(ms.rows[i], [](auto& t) { return t.tick(); });
        settle_following(ms);
        return going;
    }

    Progress advance_legs(std::uint64_t budget) {
        if (leg_count == 0) return Progress::idle;
        std::size_t open = 0;
        while (budget > 0) {
            open = 0;
            for (const Leg& leg : legs()) open += leg.finished ? 0 : 1;
            if (open == 0 && !align_after_out()) break;
            if (open == 0) continue;
            const std::uint64_t share = std::max<std::uint64_t>(budget / open, 1);
            for (Leg& leg : legs()) {
                if (leg.finished || budget == 0) continue;
                const std::uint64_t used = run_leg(leg, std::min(share, budget));
                budget -= std::min(used, budget);
            }
        }
        for (const Leg& leg : legs())
            if (!leg.finished) return Progress::running;
        if (align_after_out()) return Progress::running;
        leg_count = 0;
        note_job();
        settle_following();
        return Progress::done;
    }

    template <class T>
    std::uint64_t forward(Leg& leg, T& track, std::uint64_t budget) {
        std::uint64_t used = 0;
        while (used < budget) {
            if (leg.done >= leg.most || track.ended()) {
                leg.finished = true;
                break;
            }
            const std::size_t printed = track.book.out_len;
            const std::uint64_t n = track.ticks(std::min(budget - used, leg.most - leg.done));
            used += n;
            leg.done += n;
            if (track.meets(leg.goal, marks) || (leg.leashed && leash_holds(leg, track, printed))) {
                leg.finished = true;
                break;
            }
        }
        if (leg.done >= leg.most || track.ended()) leg.finished = true;
        return used;
    }

    static Machine other(Machine m) { return m == Machine::t3 ? Machine::icode : Machine::t3; }

    // True when the leashed machine must stop here: its output is no
    // longer a prefix of the other machine's, or the other has stopped (the
    // leader at its stop short of its run's end, after which this one runs
    // to its own; or the machine an aligning leg runs up to) and this one
    // has printed more or run far longer.
    template <class T>
    bool leash_holds(const Leg& leg, const T& track, std::size_t printed) const {
        const Machine ref = other(leg.machine);
        const auto& ref_history = with(ref, [](const auto& t) -> const std::string& { return t.history; });
        const std::size_t ref_len = with(ref, [](const auto& t) { return t.book.out_len; });
        for (std::size_t i = printed; i < track.book.out_len; ++i) {
            if (i < ref_history.size() && ref_history[i] != track.history[i]) return true;
        }
        if (!leg.aligning && with(ref, [](const auto& t) { return t.ended(); })) return false;
        const bool ref_stopped = leg.aligning || leg_rows[0].finished;
        const std::uint64_t ref_ticks = leg.aligning ? 0 : leg_rows[0].done;
        if (!ref_stopped) return false;
        return track.book.out_len > ref_len || leg.done > ref_ticks * LEASH_FACTOR + LEASH_SLACK;
    }

    // After `out` on both machines: a return lands on the rest of the
    // calling line on one machine and on the next line's start on the other
    // where the two translations leave different work after the call (a
    // call's result kept in a register, on the target, after a call made as
    // a statement). The one in the middle of its line then runs to its next
    // line start at its depth, where the other stands. Answers whether a
    // leg was set up.
    bool align_after_out() {
        if (job_control != Control::out || leg_count != 2) return false;
        auto at_start = [](const auto& t) {
            const int l = t.line();
            return l != 0 && l != t.book.last_line;
        };
        const bool t3_start = at_start(t3), icode_start = at_start(icode);
        if (t3_start == icode_start || t3.ended() || icode.ended()) return false;
        if (t3.book.frames.size() != icode.book.frames.size()) return false;
        const Machine behind = t3_start ? Machine::icode : Machine::t3;
        Leg leg;
        leg.machine = behind;
        leg.goal = {.at_line = true, .at_breakpoint = true, .depth_most = depth_of(behind)};
        leg.leashed = true;
        leg.aligning = true;
        leg_rows[0] = leg;
        leg_count = 1;
        note_job();
        return true;
    }

    std::size_t depth_of(Machine m) const {
        return with(m, [](const auto& t) { return t.book.frames.size(); });
    }

    template <class T>
    std::uint64_t seek(Leg& leg, T& track, std::uint64_t budget) {
        if (!leg.approached) {
            track.approach(leg.target);
            leg.approached = true;
        }
        std::uint64_t used = 0;
        while (used < budget && track.book.tick < leg.target && !track.ended())
            used += track.ticks(std::min(budget - used, leg.target - track.book.tick));
        if (track.book.tick >= leg.target || track.ended()) leg.finished = true;
        return used;
    }

    template <class T>
    std::uint64_t backward(Leg& leg, T& track, std::uint64_t budget) {
        std::uint64_t used = 0;
        const std::uint64_t until = track.timeline.next_after(leg.from, leg.before);
        const std::uint64_t end = std::min(until, leg.before);
        if (!leg.scanning) {
            track.restore(leg.from);
            leg.scanning = true;
        }
        // a state that meets the goal is stepped past alone: the states of a
        // batch from one that does not meet it do not meet it either
        while (used < budget && track.book.tick < end && !track.ended()) {
            const bool meets = track.meets(leg.goal, marks);
            if (meets) leg.found = track.book.tick;
            used += meets ? track.ticks(1) : track.ticks(std::min(budget - used, end - track.book.tick));
        }
        const bool interval_done = track.book.tick >= end || track.ended();
        if (!interval_done) return used;
        if (leg.found || leg.from == 0) {
            leg.kind = LegKind::seek;
            leg.target = leg.found.value_or(0);
            return used;
        }
        leg.before = leg.from;
        leg.from = track.timeline.at_or_before(leg.from - 1).book.tick;
        leg.scanning = false;
        return used;
    }

    std::uint64_t run_leg(Leg& leg, std::uint64_t budget) {
        return with(leg.machine, [&](auto& track) -> std::uint64_t {
            switch (leg.kind) {
            case LegKind::forward: return forward(leg, track, budget);
            case LegKind::seek: return seek(leg, track, budget);
            case LegKind::backward: return backward(leg, track, budget);
            }
            return budget;
        });
    }
};

// ---- the interface --------------------------------------------------------

Session::Session(SessionInput input, SessionOptions options)
    : impl_(std::make_unique<Impl>(std::move(input), options)) {}
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

bool Session::loaded(Machine m) const { return impl_->loaded(m); }
int Session::load_status(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.load_status; });
}
const std::string& Session::load_error(Machine m) const {
    return impl_->with(m, [](const auto& t) -> const std::string& { return t.load_error; });
}

Where Session::where(Machine m) const {
    return Where{tick(m), steps(m), line(m), depth(m), status(m)};
}
std::uint64_t Session::tick(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.book.tick; });
}
std::uint64_t Session::steps(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.state.steps; });
}
std::size_t Session::pc(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.pc(); });
}
int Session::position(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.position(); });
}
int Session::line(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.line(); });
}
std::size_t Session::depth(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.book.frames.size(); });
}

FrameView Session::frame(Machine m, std::size_t i) const {
    return impl_->with(m, [&](const auto& t) {
        FrameView v;
        if (i >= t.book.frames.size()) return v;
        const RawFrame& f = t.book.frames[i];
        auto position_at = [&t](std::int32_t pc) {
            const auto k = static_cast<std::size_t>(pc);
            return pc >= 0 && k < t.pc_position.size() ? t.pc_position[k] : 0;
        };
        v.callee_position = position_at(f.callee_pc);
        v.return_position = position_at(f.return_pc);
        v.return_line = source_line_of(impl_->input.line_of_position, v.return_position);
        v.bp_at_call = f.bp;
        for (const SessionFunction& fn : impl_->input.functions)
            if (fn.position != 0 && fn.position == v.callee_position) v.callee = fn.name;
        return v;
    });
}

std::vector<FrameView> Session::frames(Machine m) const {
    std::vector<FrameView> out;
    for (std::size_t i = 0; i < depth(m); ++i) out.push_back(frame(m, i));
    return out;
}

std::string_view Session::output(Machine m) const {
    return impl_->with(m, [](const auto& t) { return std::string_view(t.history).substr(0, t.book.out_len); });
}
std::optional<int> Session::status(Machine m) const {
    return impl_->with(m, [](const auto& t) -> std::optional<int> {
        if (!t.present) return std::nullopt;
        if (!t.loaded) return t.load_status;
        if (t.state.end == Event::none) return std::nullopt;
        return t.state.status;
    });
}
const std::string& Session::error(Machine m) const {
    return impl_->with(m, [](const auto& t) -> const std::string& { return t.loaded ? t.state.error : t.load_error; });
}
Stats Session::stats(Machine m) const {
    return impl_->with(m, [](const auto& t) {
        Stats s = t.state.stats;
        s.instructions = t.state.steps;
        return s;
    });
}
const T3State& Session::t3_state() const { return impl_->t3.state; }
const IcodeState& Session::icode_state() const { return impl_->icode.state; }
const T3Program& Session::t3_program() const { return impl_->t3.program; }
const IcodeProgram& Session::icode_program() const { return impl_->icode.program; }

std::size_t Session::pc_count(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.pc_line.size(); });
}
int Session::line_of_pc(Machine m, std::size_t pc) const {
    return impl_->with(m, [pc](const auto& t) { return pc < t.pc_line.size() ? t.pc_line[pc] : 0; });
}
int Session::position_of_pc(Machine m, std::size_t pc) const {
    return impl_->with(m, [pc](const auto& t) { return pc < t.pc_position.size() ? t.pc_position[pc] : 0; });
}

std::size_t Session::history_bytes(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.timeline.bytes(); });
}
std::size_t Session::snapshot_count(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.timeline.count(); });
}
std::uint64_t Session::snapshot_interval(Machine m) const {
    return impl_->with(m, [](const auto& t) { return t.timeline.interval(); });
}

void Session::start(const Request& request) { impl_->start(request); }
Progress Session::advance(std::uint64_t budget) { return impl_->advance(budget); }
bool Session::step_once(Drive drive) { return impl_->step_now(drive); }
void Session::cancel() { impl_->cancel(); }
bool Session::busy() const { return impl_->leg_count != 0 || impl_->stepping(); }
Following Session::following() const { return impl_->following; }

void Session::set_breakpoints(std::vector<int> lines) { impl_->set_breakpoints(std::move(lines)); }
const std::vector<int>& Session::breakpoints() const { return impl_->breakpoints; }

void Session::set_step_limit(std::uint64_t limit) {
    cancel();
    impl_->options.step_limit = limit;
    impl_->t3.set_step_limit(limit);
    impl_->icode.set_step_limit(limit);
    impl_->t3.reset();
    impl_->icode.reset();
}
std::uint64_t Session::step_limit() const { return impl_->options.step_limit; }
void Session::set_snapshot_interval(std::uint64_t ticks) {
    cancel();
    impl_->options.snapshot_interval = ticks;
    impl_->t3.timeline.set_interval(ticks);
    impl_->icode.timeline.set_interval(ticks);
    impl_->t3.reset();
    impl_->icode.reset();
}
void Session::set_history_cap(std::size_t bytes) {
    impl_->options.history_cap = bytes;
    impl_->t3.timeline.set_cap(bytes);
    impl_->icode.timeline.set_cap(bytes);
}
void Session::set_leader(Machine m) {
    cancel();
    impl_->options.leader = m;
    impl_->find_drives();
}
Machine Session::leader() const { return impl_->leader(); }

const SessionInput& Session::input() const { return impl_->input; }

}  // namespace machines
