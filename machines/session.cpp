// The run session: two tracks (machines/track.h) and the job of the control
// under way. A job is one leg per machine it drives; a leg is a forward run
// to a goal, a seek to a tick, or a backward search (replay one snapshot
// interval at a time, latest first, noting the last state meeting the
// goal, then seek there). advance() shares its budget between the legs in
// turns, the leader's first, so both machines move side by side; the
// other machine's forward leg is leashed to the leader's output and ticks.
#include "machines/session.h"

#include <algorithm>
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

int line_of(const std::vector<int>& line_of_position, int position) {
    if (position <= STARTUP_END || static_cast<std::size_t>(position) >= line_of_position.size()) return 0;
    return line_of_position[static_cast<std::size_t>(position)];
}

}  // namespace

struct Session::Impl {
    SessionInput input;
    SessionOptions options;
    Track<T3Machine> t3;
    Track<IcodeMachine> icode;
    std::vector<int> breakpoints;
    std::vector<Leg> legs;
    Marks marks;
    Drive driven = Drive::both;
    Following following = Following::both;

    Impl(SessionInput in, SessionOptions opt)
        : input(std::move(in)), options(opt), t3(opt.snapshot_interval, opt.history_cap),
          icode(opt.snapshot_interval, opt.history_cap) {
        load_t3_track();
        load_icode_track();
        t3.step_limit = icode.step_limit = options.step_limit;
        t3.reset();
        icode.reset();
        following = initial_following();
    }

    // ---- loading --------------------------------------------------------

    void load_t3_track() {
        if (!input.has_t3) return;
        RunResult r;
        t3.loaded = load_t3(input.t3_text, input.t3_name, t3.program, r);
        t3.load_status = r.status;
        t3.load_error = r.error;
        if (!t3.loaded) return;
        const std::size_t n = t3.program.code.size();
        t3.pc_line.assign(n, 0);
        t3.pc_position.assign(n, 0);
        for (std::size_t pc = 0; pc < n; ++pc) {
            const std::int32_t file_line = t3.program.code[pc].line;
            if (file_line < 1 || static_cast<std::size_t>(file_line) > input.t3_positions.size()) continue;
            const int position = input.t3_positions[static_cast<std::size_t>(file_line) - 1];
            if (position <= 0) continue;
            t3.pc_position[pc] = position;
            t3.pc_line[pc] = line_of(input.line_of_position, position);
        }
    }

    void load_icode_track() {
        if (!input.has_object) return;
        RunResult r;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.object_bytes.data());
        icode.loaded = load_icode(std::span<const std::uint8_t>(bytes, input.object_bytes.size()),
                                  input.object_name, icode.program, r);
        icode.load_status = r.status;
        icode.load_error = r.error;
        if (!icode.loaded) return;
        const auto n = static_cast<std::size_t>(icode.program.code_top) + 1;
        icode.pc_line.assign(n, 0);
        icode.pc_position.assign(n, 0);
        for (std::size_t p = 1; p < n; ++p) {
            icode.pc_position[p] = static_cast<int>(p);
            icode.pc_line[p] = line_of(input.line_of_position, static_cast<int>(p));
        }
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

    // The machines a drive moves, the leader first.
    std::vector<Machine> driven_machines(Drive d) const {
        std::vector<Machine> out;
        const Machine first = leader();
        const Machine second = first == Machine::t3 ? Machine::icode : Machine::t3;
        for (Machine m : {first, second}) {
            const bool wanted = d == Drive::both || (d == Drive::t3) == (m == Machine::t3);
            if (wanted && loaded(m)) out.push_back(m);
        }
        return out;
    }

    Following initial_following() const {
        return loaded(Machine::t3) && loaded(Machine::icode) ? Following::both : following_of(leader());
    }

    // Both machines stand at the same line and depth with the same output.
    bool in_step() const {
        return t3.line() == icode.line() && t3.book.frames.size() == icode.book.frames.size() &&
               t3.history.compare(0, t3.book.out_len, icode.history, 0, icode.book.out_len) == 0;
    }

    void settle_following() {
        const std::vector<Machine> ms = driven_machines(driven);
        if (ms.size() == 2) following = in_step() ? Following::both : following_of(leader());
        else if (ms.size() == 1) following = following_of(ms.front());
    }

    // ---- starting a control --------------------------------------------

    void start(const Request& r) {
        legs.clear();
        driven = r.drive;
        marks = marks_for(r);
        if (r.control == Control::reset) {
            for (Machine m : driven_machines(r.drive)) with(m, [](auto& t) { t.reset(); });
            settle_following();
            return;
        }
        const std::vector<Machine> ms = driven_machines(r.drive);
        for (std::size_t i = 0; i < ms.size(); ++i) {
            Leg leg = leg_for(r, ms[i]);
            leg.leashed = i > 0 && leg.kind == LegKind::forward && r.control != Control::step;
            legs.push_back(leg);
        }
    }

    Marks marks_for(const Request& r) const {
        Marks m;
        auto mark = [&m](int line) {
            if (line <= 0) return;
            if (m.size() <= static_cast<std::size_t>(line)) m.resize(static_cast<std::size_t>(line) + 1, false);
            m[static_cast<std::size_t>(line)] = true;
        };
        for (int line : breakpoints) mark(line);
        if (r.control == Control::run_to_line) mark(r.line);
        return m;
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
        case Control::run:
        case Control::run_to_line: leg.goal = {.at_breakpoint = true}; break;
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
        case Control::back_out: back(leg, now, {.at_depth = true, .depth_most = caller}); break;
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
        for (Leg& leg : legs) {
            if (leg.finished || !leg.origin) continue;
            leg.kind = LegKind::seek;
            leg.target = *leg.origin;
            leg.approached = false;
            while (!leg.finished) run_leg(leg, UINT64_MAX);
        }
        if (legs.empty()) return;
        legs.clear();
        settle_following();
    }

    // ---- advancing -----------------------------------------------------

    Progress advance(std::uint64_t budget) {
        if (legs.empty()) return Progress::idle;
        while (budget > 0) {
            std::size_t open = 0;
            for (const Leg& leg : legs) open += leg.finished ? 0 : 1;
            if (open == 0) break;
            const std::uint64_t share = std::max<std::uint64_t>(budget / open, 1);
            for (Leg& leg : legs) {
                if (leg.finished || budget == 0) continue;
                const std::uint64_t used = run_leg(leg, std::min(share, budget));
                budget -= std::min(used, budget);
            }
        }
        if (std::any_of(legs.begin(), legs.end(), [](const Leg& l) { return !l.finished; })) return Progress::running;
        legs.clear();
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
            track.tick();
            ++used;
            ++leg.done;
            if (track.meets(leg.goal, marks) || (leg.leashed && leash_holds(leg, track, printed))) {
                leg.finished = true;
                break;
            }
        }
        if (leg.done >= leg.most || track.ended()) leg.finished = true;
        return used;
    }

    // The leader's leg, if it is still in the job.
    const Leg* leader_leg() const {
        return legs.empty() || legs.front().leashed ? nullptr : &legs.front();
    }

    // True when the leashed machine must stop here: its output is no
    // longer a prefix of the leader's, or the leader has stopped (short of
    // its run's end, after which the other runs to its own) and it has
    // printed more or run far longer.
    template <class T>
    bool leash_holds(const Leg& leg, const T& track, std::size_t printed) const {
        const Leg* lead = leader_leg();
        if (!lead) return false;
        const auto& leader_history = with(lead->machine, [](const auto& t) -> const std::string& { return t.history; });
        const std::size_t leader_len = with(lead->machine, [](const auto& t) { return t.book.out_len; });
        for (std::size_t i = printed; i < track.book.out_len; ++i) {
            if (i < leader_history.size() && leader_history[i] != track.history[i]) return true;
        }
        if (!lead->finished || with(lead->machine, [](const auto& t) { return t.ended(); })) return false;
        return track.book.out_len > leader_len || leg.done > lead->done * LEASH_FACTOR + LEASH_SLACK;
    }

    template <class T>
    std::uint64_t seek(Leg& leg, T& track, std::uint64_t budget) {
        if (!leg.approached) {
            track.approach(leg.target);
            leg.approached = true;
        }
        std::uint64_t used = 0;
        while (used < budget && track.book.tick < leg.target && !track.ended()) {
            track.tick();
            ++used;
        }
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
        while (used < budget && track.book.tick < end) {
            if (track.meets(leg.goal, marks)) leg.found = track.book.tick;
            if (!track.tick()) break;
            ++used;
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
        v.return_line = line_of(impl_->input.line_of_position, v.return_position);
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
void Session::cancel() { impl_->cancel(); }
bool Session::busy() const { return !impl_->legs.empty(); }
Following Session::following() const { return impl_->following; }

void Session::set_breakpoints(std::vector<int> lines) { impl_->breakpoints = std::move(lines); }
const std::vector<int>& Session::breakpoints() const { return impl_->breakpoints; }

void Session::set_step_limit(std::uint64_t limit) {
    cancel();
    impl_->options.step_limit = limit;
    impl_->t3.step_limit = impl_->icode.step_limit = limit;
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
void Session::set_leader(Machine m) { impl_->options.leader = m; }
Machine Session::leader() const { return impl_->leader(); }

const SessionInput& Session::input() const { return impl_->input; }

}  // namespace machines
