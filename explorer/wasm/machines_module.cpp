// The run view's two machines in WebAssembly: a flat C interface over the
// machines library (machines/t3.h, machines/icode_machine.h) for the
// explorer's run worker (explorer/src/run/worker.js).
//
// The worker holds a few numbered slots; each slot is one loaded program of
// one machine and its state, stepped by the library's step_t3 / step_icode.
// Around the library's state a slot keeps what the run view needs beyond it:
//   - a tick count (state after t steps; an error is one tick past the last
//     good state, so that stepping back from it lands before the fault),
//   - the call frames as the calls and returns were executed (callee, return
//     position, bp at the call, the caller's line), to draw the frames by
//     name and to step over and out of calls,
//   - the output of the run as one history string: a run is deterministic,
//     so a state only keeps how much of it was printed, and snapshots stay
//     small whatever the program prints,
//   - the last source line executed in the current call, so that "a new
//     line starts here" is a property of the state, the same when replayed
//     from a snapshot.
//
// The run loop checks the stop conditions of the worker's controls itself
// (breakpoints, the start of a new source line in a given call or one that
// called it, the step budget), so that run mode goes at the machines' speed.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/layout.h"
#include "base/registers.h"
#include "icode/opcodes.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/t3.h"

namespace runview {

enum class Kind { t3 = 0, icode = 1 };

// What one run call ended with.
enum class Outcome : int { budget = 0, stopped = 1, error = 2, hit = 3 };

// Stop conditions of a run, bits of `Slot::mode`.
constexpr int stop_at_breakpoint = 1;  // a line start on a marked position
constexpr int stop_at_line = 2;        // a line start with at most depth_limit calls active
constexpr int stop_at_depth = 4;       // any state with at most depth_limit calls active

struct Frame {
    std::int32_t callee;       // instruction index (t3) or code position (icode) called
    std::int32_t back;         // where the return continues
    std::int32_t bp_at_call;   // bp when the call was made
    std::int32_t caller_line;  // the caller's last source line, the line of the call
};

// A slot's state: the library's state of its machine (the other one is
// left without memory) and the run view's own bookkeeping.
struct State {
    machines::T3State t3;
    machines::IcodeState icode;
    std::uint64_t ticks = 0;
    std::size_t out_len = 0;              // how much of the history has been printed
    std::vector<Frame> frames;
    std::int32_t last_line = 0;           // last nonzero source line executed in the current call
    std::int32_t max_sp = base::save_stack_start;
    bool read_frame_word = false;         // icode: a Fetch read the word at bp
};

struct Slot {
    Kind kind = Kind::t3;
    bool loaded = false;
    machines::T3Program t3;
    machines::IcodeProgram icode;
    State s;
    std::string history;                 // everything the run has printed so far
    std::vector<std::int32_t> line_of;   // per pc: source line, 0 for none
    std::vector<std::uint8_t> marked;    // per pc: a breakpoint
    std::uint64_t limit = machines::DEFAULT_STEP_LIMIT;
    int mode = 0;
    std::size_t depth_limit = 0;
    std::string load_error;
    int load_status = 0;
    std::array<std::int32_t, 3> icode_registers{};  // bp, rads, retv, for reading
};

constexpr int slot_count = 6;

std::vector<std::int32_t>& memory_of(Kind kind, State& s) { return kind == Kind::t3 ? s.t3.memory : s.icode.memory; }

// ---- snapshots ----------------------------------------------------------
//
// A snapshot keeps the state without its memory, and the memory as pages
// shared with the slot's previous snapshot wherever they are the same, so
// that a program that changes few words between snapshots costs little
// more than its registers and stacks per snapshot.

constexpr std::size_t page_words = 256;
constexpr std::size_t page_count = base::memory_words / page_words;
using Page = std::array<std::int32_t, page_words>;
using PageRef = std::shared_ptr<const Page>;

struct Snapshot {
    int slot = 0;
    State state;                // memory left empty: `pages` hold it
    std::vector<PageRef> pages;
    std::size_t own_bytes = 0;  // the state and the page table
};

// Everything the module keeps between calls.
struct ModuleState {
    std::array<Slot, slot_count> slots;
    std::map<int, std::unique_ptr<Snapshot>> snapshots;  // by number
    int next_snapshot = 1;
    std::array<double, slot_count> history_bytes{};          // per slot: its snapshots' bytes
    std::array<std::vector<PageRef>, slot_count> last_pages;  // per slot: the pages of its last snapshot
};
ModuleState module_state;

Slot* slot_at(int i) { return i >= 0 && i < slot_count ? &module_state.slots[static_cast<std::size_t>(i)] : nullptr; }

PageRef new_page(int i, const std::int32_t* words) {
    auto* page = new Page;
    std::memcpy(page->data(), words, sizeof(Page));
    module_state.history_bytes[static_cast<std::size_t>(i)] += sizeof(Page);
    return PageRef(page, [i](const Page* p) {
        module_state.history_bytes[static_cast<std::size_t>(i)] -= sizeof(Page);
        delete p;
    });
}

int take_snapshot(int i, Slot& slot) {
    auto snap = std::make_unique<Snapshot>();
    snap->slot = i;
    std::vector<std::int32_t>& live_memory = memory_of(slot.kind, slot.s);
    std::vector<std::int32_t> memory;
    memory.swap(live_memory);
    snap->state = slot.s;
    memory.swap(live_memory);
    auto& last = module_state.last_pages[static_cast<std::size_t>(i)];
    snap->pages.resize(page_count);
    for (std::size_t k = 0; k < page_count; ++k) {
        const std::int32_t* live = live_memory.data() + k * page_words;
        if (k < last.size() && std::memcmp(last[k]->data(), live, sizeof(Page)) == 0)
            snap->pages[k] = last[k];
        else
            snap->pages[k] = new_page(i, live);
    }
    last = snap->pages;
    const State& st = snap->state;
    snap->own_bytes = sizeof(Snapshot) + page_count * sizeof(PageRef) + st.frames.capacity() * sizeof(Frame) +
                      st.icode.stack_words.capacity() * 4 + st.icode.frame_rows.capacity() * sizeof(machines::IcodeFrame) +
                      st.t3.error.capacity() + st.icode.error.capacity() + st.t3.output.capacity() +
                      st.icode.output.capacity();
    module_state.history_bytes[static_cast<std::size_t>(i)] += static_cast<double>(snap->own_bytes);
    const int id = module_state.next_snapshot++;
    module_state.snapshots[id] = std::move(snap);
    return id;
}

bool restore_snapshot(Slot& slot, const Snapshot& snap) {
    std::vector<std::int32_t> memory;
    memory.swap(memory_of(slot.kind, slot.s));
    slot.s = snap.state;
    memory.swap(memory_of(slot.kind, slot.s));
    std::vector<std::int32_t>& live = memory_of(slot.kind, slot.s);
    for (std::size_t k = 0; k < page_count; ++k)
        std::memcpy(live.data() + k * page_words, snap.pages[k]->data(), sizeof(Page));
    return true;
}

void free_snapshot(int id) {
    auto it = module_state.snapshots.find(id);
    if (it == module_state.snapshots.end()) return;
    module_state.history_bytes[static_cast<std::size_t>(it->second->slot)] -= static_cast<double>(it->second->own_bytes);
    module_state.snapshots.erase(it);
}

// ---- output into the history -------------------------------------------

// Moves what the last step printed from the machine's output to the
// history (text printed before, when the run is replayed, is there already).
void drain(Slot& slot, std::string& printed) {
    State& s = slot.s;
    const std::size_t n = printed.size();
    if (s.out_len + n > slot.history.size()) {
        slot.history.resize(s.out_len);
        slot.history.append(printed);
    }
    s.out_len += n;
    printed.clear();
}

// ---- one tick of each machine -----------------------------------------------

void enter(State& s, std::int32_t callee, std::int32_t back, std::int32_t bp) {
    s.frames.push_back(Frame{callee, back, bp, s.last_line});
    s.last_line = 0;
}

void leave(State& s) {
    if (s.frames.empty()) return;
    s.last_line = s.frames.back().caller_line;
    s.frames.pop_back();
}

machines::Event t3_tick(Slot& slot) {
    State& s = slot.s;
    machines::T3State& m = s.t3;
    const std::size_t pc = m.pc;
    const machines::T3Op op = pc < slot.t3.code.size() ? slot.t3.code[pc].op : machines::T3Op::past_end;
    const std::int32_t bp = m.reg[base::reg_bp];
    const machines::Event e = machines::step_t3(slot.t3, m, slot.limit);
    if (e == machines::Event::none || e == machines::Event::output) {
        if (op == machines::T3Op::jal) enter(s, static_cast<std::int32_t>(m.pc), static_cast<std::int32_t>(pc) + 1, bp);
        else if (op == machines::T3Op::jr) leave(s);
        if (m.reg[base::reg_sp] > s.max_sp) s.max_sp = m.reg[base::reg_sp];
    }
    if (e == machines::Event::output) drain(slot, m.output);
    return e;
}

machines::Event icode_tick(Slot& slot) {
    State& s = slot.s;
    machines::IcodeState& m = s.icode;
    const bool fetch = m.pc >= 1 && m.pc < slot.icode.code_top && slot.icode.starts_at(m.pc) &&
                       slot.icode.code[static_cast<std::size_t>(m.pc)] == compiler::Fetch;
    if (fetch && m.depth > m.base && m.stack_words[m.depth - 1] == m.bp) s.read_frame_word = true;
    const std::size_t calls = m.frames().size();
    const std::int32_t bp = m.bp;
    const machines::Event e = machines::step_icode(slot.icode, m, slot.limit);
    if (e == machines::Event::none || e == machines::Event::output) {
        if (m.frames().size() > calls) enter(s, m.pc, m.rads, bp);
        else if (m.frames().size() < calls) leave(s);
    }
    if (e == machines::Event::output) drain(slot, m.output);
    return e;
}

// ---- the run loop ----------------------------------------------------------

std::int32_t line_at(const Slot& slot, std::int32_t pc) {
    return pc >= 0 && static_cast<std::size_t>(pc) < slot.line_of.size() ? slot.line_of[static_cast<std::size_t>(pc)] : 0;
}

std::int32_t bp_of(const Slot& slot) { return slot.kind == Kind::t3 ? slot.s.t3.reg[base::reg_bp] : slot.s.icode.bp; }

std::int32_t pc_of(const Slot& slot) {
    return slot.kind == Kind::t3 ? static_cast<std::int32_t>(slot.s.t3.pc) : slot.s.icode.pc;
}

// The exit status once the run is over, else -1.
int status_of(const Slot& slot) {
    if (!slot.loaded) return slot.load_status;
    const machines::Event end = slot.kind == Kind::t3 ? slot.s.t3.end : slot.s.icode.end;
    if (end == machines::Event::none) return -1;
    return slot.kind == Kind::t3 ? slot.s.t3.status : slot.s.icode.status;
}

const std::string& error_of(const Slot& slot) {
    if (!slot.loaded) return slot.load_error;
    return slot.kind == Kind::t3 ? slot.s.t3.error : slot.s.icode.error;
}

const machines::Stats& stats_of(const Slot& slot) { return slot.kind == Kind::t3 ? slot.s.t3.stats : slot.s.icode.stats; }
std::uint64_t steps_of(const Slot& slot) { return slot.kind == Kind::t3 ? slot.s.t3.steps : slot.s.icode.steps; }

// True when the state meets the slot's stop conditions. A line starts
// where the instruction's source line differs from the last line executed
// in the same call (so the rest of a line after a call is no new start).
bool meets(const Slot& slot) {
    const bool shallow = slot.s.frames.size() <= slot.depth_limit;
    if ((slot.mode & stop_at_depth) && shallow) return true;
    const std::int32_t pc = pc_of(slot);
    const std::int32_t line = line_at(slot, pc);
    if (line == 0 || line == slot.s.last_line) return false;
    if ((slot.mode & stop_at_breakpoint) && pc >= 0 && static_cast<std::size_t>(pc) < slot.marked.size() &&
        slot.marked[static_cast<std::size_t>(pc)])
        return true;
    return (slot.mode & stop_at_line) && shallow;
}

// One tick: the line about to be executed becomes the call's last line
// (a call keeps it in its frame and starts with none), then the step.
// False when the run is over.
bool tick(Slot& slot) {
    const std::int32_t line = line_at(slot, pc_of(slot));
    if (line != 0) slot.s.last_line = line;
    const machines::Event e = slot.kind == Kind::t3 ? t3_tick(slot) : icode_tick(slot);
    ++slot.s.ticks;
    return e == machines::Event::none || e == machines::Event::output;
}

Outcome ended(const Slot& slot) { return status_of(slot) == 0 ? Outcome::stopped : Outcome::error; }

Outcome run(Slot& slot, std::uint64_t budget) {
    if (status_of(slot) >= 0) return ended(slot);
    for (std::uint64_t i = 0; i < budget; ++i) {
        if (!tick(slot)) return ended(slot);
        if (slot.mode != 0 && meets(slot)) return Outcome::hit;
    }
    return Outcome::budget;
}

// Runs up to tick `upto` and answers the last tick before it (from the
// current one on) whose state meets the stop conditions, or -1.
double scan(Slot& slot, std::uint64_t upto) {
    double found = -1;
    while (slot.s.ticks < upto && status_of(slot) < 0) {
        if (meets(slot)) found = static_cast<double>(slot.s.ticks);
        tick(slot);
    }
    return found;
}

void reset(Slot& slot) {
    slot.s = State{};
    std::vector<std::int32_t>& unused = slot.kind == Kind::t3 ? slot.s.icode.memory : slot.s.t3.memory;
    unused.clear();
    unused.shrink_to_fit();
}

}  // namespace runview

using namespace runview;

namespace {

// A count handed over from JavaScript as a double: negative or NaN is 0,
// past the 64-bit range the largest count.
std::uint64_t count_of(double d) {
    if (!(d > 0)) return 0;
    if (d >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

}  // namespace

extern "C" {

// Loads a program into a slot: kind 0 the assembly text, 1 the object file.
// Answers 0, or the load error's status (its line is machines_error).
EMSCRIPTEN_KEEPALIVE int machines_load(int i, int kind, const std::uint8_t* bytes, int len, const char* name) {
    Slot* slot = slot_at(i);
    if (!slot || len < 0) return -1;
    *slot = Slot{};
    module_state.last_pages[static_cast<std::size_t>(i)].clear();
    slot->kind = kind == 0 ? Kind::t3 : Kind::icode;
    machines::RunResult r;
    const auto n = static_cast<std::size_t>(len);
    if (slot->kind == Kind::t3)
        slot->loaded = machines::load_t3(std::string_view(reinterpret_cast<const char*>(bytes), n), name, slot->t3, r);
    else
        slot->loaded = machines::load_icode(std::span<const std::uint8_t>(bytes, n), name, slot->icode, r);
    slot->load_status = r.status;
    slot->load_error = r.error;
    reset(*slot);
    return slot->loaded ? 0 : r.status;
}

// Number of places a pc can name: the instructions and the end marker, or
// the code positions up to code top.
EMSCRIPTEN_KEEPALIVE int machines_pc_count(int i) {
    Slot* slot = slot_at(i);
    if (!slot || !slot->loaded) return 0;
    return slot->kind == Kind::t3 ? static_cast<int>(slot->t3.code.size()) : slot->icode.code_top + 1;
}

// The file line of instruction `k` of the assembly text.
EMSCRIPTEN_KEEPALIVE int machines_t3_line(int i, int k) {
    Slot* slot = slot_at(i);
    if (!slot || k < 0 || static_cast<std::size_t>(k) >= slot->t3.code.size()) return 0;
    return slot->t3.code[static_cast<std::size_t>(k)].line;
}

EMSCRIPTEN_KEEPALIVE std::int32_t* machines_lines(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return nullptr;
    slot->line_of.assign(static_cast<std::size_t>(machines_pc_count(i)) + 1, 0);
    return slot->line_of.data();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* machines_marks(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return nullptr;
    slot->marked.assign(static_cast<std::size_t>(machines_pc_count(i)) + 1, 0);
    return slot->marked.data();
}

EMSCRIPTEN_KEEPALIVE void machines_set_limit(int i, double limit) {
    if (Slot* slot = slot_at(i)) slot->limit = count_of(limit);
}

EMSCRIPTEN_KEEPALIVE void machines_set_stop(int i, int mode, int depth_limit) {
    if (Slot* slot = slot_at(i)) {
        slot->mode = mode;
        slot->depth_limit = depth_limit < 0 ? 0 : static_cast<std::size_t>(depth_limit);
    }
}

EMSCRIPTEN_KEEPALIVE void machines_reset(int i) {
    if (Slot* slot = slot_at(i)) reset(*slot);
}

// Runs at most `budget` ticks; answers how it ended (runview::Outcome).
EMSCRIPTEN_KEEPALIVE int machines_run(int i, double budget) {
    Slot* slot = slot_at(i);
    if (!slot) return static_cast<int>(Outcome::error);
    return static_cast<int>(run(*slot, count_of(budget)));
}

EMSCRIPTEN_KEEPALIVE double machines_scan(int i, double upto) {
    Slot* slot = slot_at(i);
    return slot ? scan(*slot, count_of(upto)) : -1;
}

EMSCRIPTEN_KEEPALIVE int machines_snapshot(int i) {
    Slot* slot = slot_at(i);
    return slot ? take_snapshot(i, *slot) : 0;
}

EMSCRIPTEN_KEEPALIVE int machines_restore(int i, int id) {
    Slot* slot = slot_at(i);
    auto it = module_state.snapshots.find(id);
    if (!slot || it == module_state.snapshots.end() || it->second->slot != i) return 0;
    return restore_snapshot(*slot, *it->second) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void machines_free(int id) { free_snapshot(id); }

// Bytes the snapshots of a slot hold, pages shared between them once.
EMSCRIPTEN_KEEPALIVE double machines_history_bytes(int i) {
    return i >= 0 && i < slot_count ? module_state.history_bytes[static_cast<std::size_t>(i)] : 0;
}

// ---- reading a slot's state ----

EMSCRIPTEN_KEEPALIVE double machines_ticks(int i) { return slot_at(i) ? static_cast<double>(slot_at(i)->s.ticks) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_status(int i) { return slot_at(i) ? status_of(*slot_at(i)) : -1; }
EMSCRIPTEN_KEEPALIVE const char* machines_error(int i) { return slot_at(i) ? error_of(*slot_at(i)).c_str() : ""; }
EMSCRIPTEN_KEEPALIVE int machines_pc(int i) { return slot_at(i) ? pc_of(*slot_at(i)) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_depth(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.frames.size()) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_bp(int i) { return slot_at(i) ? bp_of(*slot_at(i)) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_max_sp(int i) { return slot_at(i) ? slot_at(i)->s.max_sp : 0; }
EMSCRIPTEN_KEEPALIVE int machines_read_frame_word(int i) { return slot_at(i) && slot_at(i)->s.read_frame_word; }

// The statistics of --stats: 0 instructions, 1 loads, 2 stores, 3 calls.
EMSCRIPTEN_KEEPALIVE double machines_stat(int i, int which) {
    Slot* slot = slot_at(i);
    if (!slot) return 0;
    const machines::Stats& st = stats_of(*slot);
    const std::uint64_t v[] = {steps_of(*slot), st.loads, st.stores, st.calls};
    return which >= 0 && which < 4 ? static_cast<double>(v[which]) : 0;
}

EMSCRIPTEN_KEEPALIVE std::int32_t* machines_memory(int i) {
    Slot* slot = slot_at(i);
    return slot ? memory_of(slot->kind, slot->s).data() : nullptr;
}

// Registers: the 32 of the target; on the icode machine bp, rads, retv.
EMSCRIPTEN_KEEPALIVE std::int32_t* machines_registers(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return nullptr;
    if (slot->kind == Kind::t3) return slot->s.t3.reg.data();
    const machines::IcodeState& m = slot->s.icode;
    slot->icode_registers = {m.bp, m.rads, m.retv};
    return slot->icode_registers.data();
}

// The target's flags: 1 zero, 2 negative, 4 overflow.
EMSCRIPTEN_KEEPALIVE int machines_flags(int i) {
    Slot* slot = slot_at(i);
    if (!slot || slot->kind != Kind::t3) return 0;
    const machines::Flags f = slot->s.t3.flags();
    return (f.z ? 1 : 0) | (f.n ? 2 : 0) | (f.v ? 4 : 0);
}

// The icode machine's operand stack, bottom first, and where the running
// function's part of it begins.
EMSCRIPTEN_KEEPALIVE std::int32_t* machines_stack(int i) {
    return slot_at(i) ? slot_at(i)->s.icode.stack_words.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int machines_stack_size(int i) {
    Slot* slot = slot_at(i);
    return slot && slot->kind == Kind::icode ? static_cast<int>(slot->s.icode.depth) : 0;
}
EMSCRIPTEN_KEEPALIVE int machines_stack_base(int i) {
    Slot* slot = slot_at(i);
    return slot && slot->kind == Kind::icode ? static_cast<int>(slot->s.icode.base) : 0;
}

// The frames as rows of four: callee, return position, bp at the call, caller's line.
EMSCRIPTEN_KEEPALIVE std::int32_t* machines_frames(int i) {
    Slot* slot = slot_at(i);
    return slot && !slot->s.frames.empty() ? &slot->s.frames.front().callee : nullptr;
}
EMSCRIPTEN_KEEPALIVE int machines_frame_count(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.frames.size()) : 0; }

EMSCRIPTEN_KEEPALIVE const char* machines_output(int i) { return slot_at(i) ? slot_at(i)->history.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE double machines_output_size(int i) { return slot_at(i) ? static_cast<double>(slot_at(i)->s.out_len) : 0; }

}  // extern "C"
