// Going back in time: every control, forward or back, lands on exactly
// the state a fresh run has at the same tick; the time line's bytes stay
// under its cap.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "machines/timeline.h"
#include "program_generator.h"

#include "session_support.h"

namespace sessiontest {
namespace {

machines::SessionOptions small_interval(std::uint64_t interval) {
    machines::SessionOptions o;
    o.snapshot_interval = interval;
    return o;
}

// What the machine alone has of a session's snapshot.
Snapshot machine_part(const Snapshot& s) {
    Snapshot n;
    n.pc = s.pc;
    n.registers = s.registers;
    n.stack = s.stack;
    n.memory = s.memory;
    n.output = s.output;
    n.where.step = s.where.step;
    return n;
}

// Fresh runs to compare with, moved forward only (and started again to go
// back): per machine, a session taken one tick per slice (a budget of one
// runs no batches), and the bare machine stepped on its own.
class Reference {
public:
    explicit Reference(const machines::SessionInput& in) : in_(in) {
        machines::RunResult failed;
        EXPECT_TRUE(machines::load_t3(in.t3_text, in.t3_name, t3_program_, failed));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.object_bytes.data());
        EXPECT_TRUE(machines::load_icode({bytes, in.object_bytes.size()}, in.object_name, icode_program_, failed));
    }

    Snapshot session_at(Machine m, std::uint64_t tick) {
        std::unique_ptr<Session>& f = fresh_[m == Machine::t3 ? 0 : 1];
        if (!f || f->tick(m) > tick) f = std::make_unique<Session>(in_, small_interval(UINT64_MAX / 4));
        machines::Request r{.control = Control::seek, .drive = m == Machine::t3 ? Drive::t3 : Drive::icode};
        r.t3_tick = r.icode_tick = tick;
        run(*f, r, 1);
        return snapshot(*f, m);
    }

    Snapshot machine_at(Machine m, std::uint64_t tick) {
        Snapshot n;
        if (m == Machine::t3) {
            step_to(t3_program_, t3_state_, t3_ticks_, tick, machines::step_t3);
            const machines::T3State& s = t3_state_;
            n.pc = s.pc;
            n.registers.assign(s.reg.begin(), s.reg.end());
            n.registers.push_back(s.flag_result);
            n.registers.push_back(s.flag_overflow ? 1 : 0);
            n.memory = s.memory;
            n.output = s.output;
            n.where.step = s.steps;
        } else {
            step_to(icode_program_, icode_state_, icode_ticks_, tick, machines::step_icode);
            const machines::IcodeState& s = icode_state_;
            n.pc = static_cast<std::size_t>(s.pc);
            n.registers = {s.bp, s.rads, s.retv, static_cast<std::int32_t>(s.base)};
            n.stack.assign(s.stack().begin(), s.stack().end());
            n.memory = s.memory;
            n.output = s.output;
            n.where.step = s.steps;
        }
        return n;
    }

private:
    template <class Program, class State, class Step>
    static void step_to(const Program& p, State& s, std::uint64_t& ticks, std::uint64_t tick, Step step) {
        if (ticks > tick) {
            s = State{};
            ticks = 0;
        }
        for (; ticks < tick && s.end == machines::Event::none; ++ticks) step(p, s, machines::DEFAULT_STEP_LIMIT, nullptr);
    }

    const machines::SessionInput& in_;
    std::unique_ptr<Session> fresh_[2];
    machines::T3Program t3_program_;
    machines::IcodeProgram icode_program_;
    machines::T3State t3_state_;
    machines::IcodeState icode_state_;
    std::uint64_t t3_ticks_ = 0, icode_ticks_ = 0;
};

void expect_fresh(const Session& s, Reference& ref, const std::string& what) {
    for (Machine m : {Machine::t3, Machine::icode}) {
        const Snapshot got = snapshot(s, m);
        const Snapshot want = ref.session_at(m, got.where.tick);
        EXPECT_TRUE(got == want) << what << (m == Machine::t3 ? " t3" : " icode") << "\n  got  "
                                 << describe(got) << "\n  want " << describe(want);
        EXPECT_TRUE(machine_part(got) == ref.machine_at(m, got.where.tick)) << what << " against the bare machine";
    }
}

// k single steps forward, then k back: the start state again, and k
// forward again: the same state as the first time, across snapshots
// every 16 ticks.
TEST(Timeline, StepsForwardAndBackGiveTheSameStates) {
    const machines::SessionInput in = input_of(example("factorial.c"));
    for (std::uint64_t k : {1u, 15u, 16u, 17u, 100u, 1000u}) {
        SCOPED_TRACE("k " + std::to_string(k));
        Session s(in, small_interval(16));
        const Snapshot start_t3 = snapshot(s, Machine::t3), start_icode = snapshot(s, Machine::icode);
        for (std::uint64_t i = 0; i < k; ++i) run(s, Control::step);
        const Snapshot there_t3 = snapshot(s, Machine::t3), there_icode = snapshot(s, Machine::icode);
        EXPECT_EQ(there_t3.where.tick, k);
        EXPECT_EQ(there_icode.where.tick, k);
        for (std::uint64_t i = 0; i < k; ++i) run(s, Control::back_step);
        EXPECT_TRUE(snapshot(s, Machine::t3) == start_t3) << describe(snapshot(s, Machine::t3));
        EXPECT_TRUE(snapshot(s, Machine::icode) == start_icode) << describe(snapshot(s, Machine::icode));
        for (std::uint64_t i = 0; i < k; ++i) run(s, Control::step);
        EXPECT_TRUE(snapshot(s, Machine::t3) == there_t3);
        EXPECT_TRUE(snapshot(s, Machine::icode) == there_icode);
        // and the same by seeking
        run(s, machines::Request{.control = Control::seek, .t3_tick = 0, .icode_tick = 0});
        EXPECT_TRUE(snapshot(s, Machine::t3) == start_t3);
        EXPECT_TRUE(snapshot(s, Machine::icode) == start_icode);
    }
}

// What the book of a machine shows: its line, depth, output, pc, ticks
// and calls.
std::string book_of(const Session& s, Machine m) {
    std::string out = stop_of(s, m) + " pc " + std::to_string(s.pc(m)) + " tick " +
                      std::to_string(s.tick(m)) + " step " + std::to_string(s.steps(m));
    for (const machines::FrameView& f : s.frames(m))
        out += " | " + f.callee + "@" + std::to_string(f.callee_position) + "->" +
               std::to_string(f.return_position) + "(" + std::to_string(f.return_line) + ") " +
               std::to_string(f.bp_at_call);
    return out;
}

// One machine stepped one instruction per control to its end books the
// same calls, lines and output at every tick as a session that gets there
// by seeking in strides, which runs batches (a return at a batch's end
// booked by the batch, not by the instruction).
TEST(Timeline, SingleStepsBookWhatBatchesBook) {
    for (const char* name : {"calls.c", "factorial.c", "bubble.c"}) {
        const machines::SessionInput in = input_of(example(name));
        for (Drive d : {Drive::t3, Drive::icode}) {
            const Machine m = d == Drive::t3 ? Machine::t3 : Machine::icode;
            SCOPED_TRACE(std::string(name) + (m == Machine::t3 ? " t3" : " icode"));
            Session stepped(in, small_interval(64));
            std::vector<std::string> books{book_of(stepped, m)};  // per tick
            while (!stepped.status(m)) {
                run(stepped, Control::step, d);
                books.push_back(book_of(stepped, m));
            }
            ASSERT_EQ(stepped.tick(m) + 1, books.size());
            for (std::uint64_t stride : {2u, 5u, 13u, 200u}) {
                Session sought(in, small_interval(64));
                for (std::uint64_t t = 0; t < books.size(); t += stride) {
                    machines::Request r{.control = Control::seek, .drive = d};
                    r.t3_tick = r.icode_tick = t;
                    run(sought, r, 1u << 20);
                    ASSERT_EQ(book_of(sought, m), books[t]) << "stride " << stride << " tick " << t;
                }
            }
        }
    }
}

// Random presses of every control, some paused half-way, each compared with
// a fresh run to the tick it landed on.
TEST(Timeline, RandomControlsLandOnFreshRunStates) {
    const Control all[] = {Control::step,     Control::back_step, Control::line,   Control::back_line,
                           Control::over,     Control::back_over, Control::out,    Control::back_out,
                           Control::run,      Control::back_run,  Control::run_to_line, Control::seek,
                           Control::reset};
    const Drive drives[] = {Drive::both, Drive::t3, Drive::icode};
    const std::pair<std::string, std::string> programs[] = {
        {"factorial.c", example("factorial.c")},
        {"calls.c", example("calls.c")},
        {"generated 5016", rungen::generate_program(5016).source},
        {"generated 5310", rungen::generate_program(5310).source},
    };
    for (const auto& [name, source] : programs) {
        const machines::SessionInput in = input_of(source);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::mt19937 rng(seed);
            Session s(in, small_interval(32));
            Reference ref(in);
            s.set_breakpoints({4, 11});
            for (int press = 0; press < 60; ++press) {
                machines::Request r;
                r.control = all[rng() % std::size(all)];
                r.drive = drives[rng() % std::size(drives)];
                r.line = static_cast<int>(rng() % 14);
                r.t3_tick = rng() % 3000;
                r.icode_tick = rng() % 3000;
                const std::uint64_t budget = 1 + rng() % 300;
                s.start(r);
                if (rng() % 5 == 0) {
                    s.advance(budget);
                    s.cancel();
                } else {
                    while (s.advance(budget) == machines::Progress::running) {
                    }
                }
                expect_fresh(s, ref,
                             name + " seed " + std::to_string(seed) + " press " + std::to_string(press) +
                                 " control " + std::to_string(static_cast<int>(r.control)));
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// A run of about 2 million icode steps (1 million on the target) with a
// 1 MB cap: the snapshots are thinned, their bytes stay under the cap at
// every slice, and seeking into the thinned history still lands exactly.
TEST(Timeline, HistoryStaysUnderItsCap) {
    // literals are 16-bit words: the bound is made by a multiplication
    const char* loop =
        "g;\nmain() {\n  n = 10000 * 16;\n  i = 0;\n  while (i < n) {\n    g = i;\n    i = i + 1;\n  }\n}\n";
    const machines::SessionInput in = input_of(loop);
    machines::SessionOptions o = small_interval(1024);
    o.history_cap = 1 << 20;
    Session s(in, o);
    s.start({.control = Control::run});
    std::size_t most = 0;
    while (s.advance(200000) == machines::Progress::running) {
        for (Machine m : {Machine::t3, Machine::icode}) most = std::max(most, s.history_bytes(m));
    }
    EXPECT_LE(most, o.history_cap);
    for (Machine m : {Machine::t3, Machine::icode}) {
        EXPECT_EQ(s.status(m), 0);
        EXPECT_GT(s.steps(m), m == Machine::icode ? 2'000'000u : 1'000'000u);
        EXPECT_GT(s.snapshot_interval(m), 1024u);
        EXPECT_GE(s.snapshot_count(m), 2u);
        // every snapshot holds at least its table of 256 page references
        EXPECT_GE(s.history_bytes(m), s.snapshot_count(m) * 256 * sizeof(std::shared_ptr<const int>));
    }
    const std::uint64_t mid_t3 = s.tick(Machine::t3) / 2 + 7, mid_icode = s.tick(Machine::icode) / 3 + 5;
    run(s, machines::Request{.control = Control::seek, .t3_tick = mid_t3, .icode_tick = mid_icode}, 1 << 20);
    Reference ref(in);
    EXPECT_TRUE(machine_part(snapshot(s, Machine::t3)) == ref.machine_at(Machine::t3, mid_t3));
    EXPECT_TRUE(machine_part(snapshot(s, Machine::icode)) == ref.machine_at(Machine::icode, mid_icode));
}

// The snapshots of the time line hold no memory of their own: a state of
// all-zero memory shares one page, a changed word costs one page more, a
// restore puts the words back into the live state's own memory, and the
// operand stack's room is counted whole.
TEST(Timeline, SnapshotsHoldOnlyWhatTheyCount) {
    using machines::Timeline;
    Timeline<machines::T3State> line(1, SIZE_MAX);
    machines::T3State live;
    machines::Book book;
    line.take(live, book);
    const std::size_t first = line.bytes();
    EXPECT_LT(first, 16u * 1024) << "an all-zero memory of 256 KB is one shared page";
    live.memory[5000] = 7;
    book.tick = 1;
    line.take(live, book);
    const std::size_t second = line.bytes() - first;
    EXPECT_GE(second, sizeof(machines::Page));
    EXPECT_LT(second, sizeof(machines::Page) + 8u * 1024);
    EXPECT_EQ(live.memory.size(), base::memory_words);

    const std::int32_t* words = live.memory.data();
    live.memory[5000] = 9;
    live.reg[3] = 4;
    Timeline<machines::T3State>::restore(line.at_or_before(0), live, book);
    EXPECT_EQ(live.memory[5000], 0);
    EXPECT_EQ(live.reg[3], 0);
    EXPECT_EQ(book.tick, 0u);
    EXPECT_EQ(live.memory.data(), words) << "the live state keeps its memory";
    Timeline<machines::T3State>::restore(line.at_or_before(1), live, book);
    EXPECT_EQ(live.memory[5000], 7);

    Timeline<machines::IcodeState> stacks(1, SIZE_MAX);
    machines::IcodeState deep;
    deep.stack_words.resize(100000);
    stacks.take(deep, book);
    EXPECT_GE(stacks.bytes(), 100000 * sizeof(std::int32_t));
}

}  // namespace
}  // namespace sessiontest
