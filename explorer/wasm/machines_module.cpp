// The run view's two machines in WebAssembly: a flat C interface over the
// machines library for the explorer's run worker (explorer/src/run/worker.js).
//
// The worker holds a few numbered slots; each slot is one loaded program of
// one machine with its own state. Around the library's state a slot keeps
// what the run view needs beyond it:
//   - a tick count (state after t steps; an error is one tick past the last
//     good state, so that stepping back from it lands before the fault),
//   - the call frames as the calls and returns were executed (callee, return
//     position, bp at the call), to draw the frames by name,
//   - the output of the run as one history string: a run is deterministic,
//     so a state only keeps how much of it was printed, and snapshots stay
//     small whatever the program prints,
//   - the last source line executed, so that "a new line starts here" is a
//     property of the state, the same when replayed from a snapshot.
// Snapshots are whole copies of a slot's state, kept here by number.
//
// The run loop checks the stop conditions of the worker's controls itself
// (breakpoints, the start of a new source line in a given frame or one
// that called it, the step budget), so that run mode goes at the machine's own speed.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "icode/opcodes.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/t3.h"

namespace runview {

enum class Kind { t3 = 0, icode = 1 };

// What one run call ended with.
enum class Event : int { budget = 0, stopped = 1, error = 2, hit = 3 };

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

struct State {
    std::vector<std::int32_t> memory = std::vector<std::int32_t>(machines::MEMORY_WORDS, 0);
    std::array<std::int32_t, 32> reg{};  // t3 registers; icode uses bp, rads, retv below
    machines::Flags flags;
    std::vector<std::int32_t> stack;      // icode operand stack
    std::vector<std::size_t> bases;       // icode: stack segment base per active call
    std::size_t base = 0;
    std::int32_t bp = machines::BP_INIT, rads = 0, retv = 0;  // icode
    std::int32_t pc = 0;
    std::int32_t last = 0;                // icode: position executed last
    std::uint64_t ticks = 0;
    machines::Stats stats;
    std::size_t out_len = 0;
    std::vector<Frame> frames;
    std::int32_t last_line = 0;           // last nonzero source line executed in the current call
    std::int32_t max_sp = machines::SP_INIT;
    bool read_frame_word = false;         // icode: a Fetch read the word at bp
    int status = -1;                      // -1 while the program can go on
    std::string error;
};

struct Slot {
    Kind kind = Kind::t3;
    bool loaded = false;
    std::string name;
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
};

constexpr int slot_count = 6;
std::array<Slot, slot_count> slots;
// ---- snapshots ----------------------------------------------------------
//
// A snapshot keeps the state without its memory, and the memory as pages
// shared with the slot's previous snapshot wherever they are the same, so
// that a program that changes few words between snapshots costs little
// more than its registers and stacks per snapshot.

constexpr std::size_t page_words = 256;
constexpr std::size_t page_count = machines::MEMORY_WORDS / page_words;
using Page = std::array<std::int32_t, page_words>;
using PageRef = std::shared_ptr<const Page>;

struct Snapshot {
    int slot = 0;
    State state;                // memory left empty: `pages` hold it
    std::vector<PageRef> pages;
    std::size_t own_bytes = 0;  // the state and the page table
};

std::map<int, std::unique_ptr<Snapshot>> snapshots;
int next_snapshot = 1;
std::array<double, slot_count> history_bytes{};          // per slot: its snapshots' bytes
std::array<std::vector<PageRef>, slot_count> last_pages;  // per slot: the pages of its last snapshot

PageRef new_page(int i, const std::int32_t* words) {
    auto* page = new Page;
    std::memcpy(page->data(), words, sizeof(Page));
    history_bytes[static_cast<std::size_t>(i)] += sizeof(Page);
    return PageRef(page, [i](const Page* p) {
        history_bytes[static_cast<std::size_t>(i)] -= sizeof(Page);
        delete p;
    });
}

int take_snapshot(int i, Slot& slot) {
    auto snap = std::make_unique<Snapshot>();
    snap->slot = i;
    std::vector<std::int32_t> memory;
    memory.swap(slot.s.memory);
    snap->state = slot.s;
    memory.swap(slot.s.memory);
    auto& last = last_pages[static_cast<std::size_t>(i)];
    snap->pages.resize(page_count);
    for (std::size_t k = 0; k < page_count; ++k) {
        const std::int32_t* live = slot.s.memory.data() + k * page_words;
        if (k < last.size() && std::memcmp(last[k]->data(), live, sizeof(Page)) == 0)
            snap->pages[k] = last[k];
        else
            snap->pages[k] = new_page(i, live);
    }
    last = snap->pages;
    const State& st = snap->state;
    snap->own_bytes = sizeof(Snapshot) + page_count * sizeof(PageRef) + st.stack.capacity() * 4 +
                      st.bases.capacity() * sizeof(std::size_t) + st.frames.capacity() * sizeof(Frame) +
                      st.error.capacity();
    history_bytes[static_cast<std::size_t>(i)] += static_cast<double>(snap->own_bytes);
    const int id = next_snapshot++;
    snapshots[id] = std::move(snap);
    return id;
}

bool restore_snapshot(Slot& slot, const Snapshot& snap) {
    std::vector<std::int32_t> memory;
    memory.swap(slot.s.memory);
    slot.s = snap.state;
    memory.swap(slot.s.memory);
    for (std::size_t k = 0; k < page_count; ++k)
        std::memcpy(slot.s.memory.data() + k * page_words, snap.pages[k]->data(), sizeof(Page));
    return true;
}

void free_snapshot(int id) {
    auto it = snapshots.find(id);
    if (it == snapshots.end()) return;
    history_bytes[static_cast<std::size_t>(it->second->slot)] -= static_cast<double>(it->second->own_bytes);
    snapshots.erase(it);
}

Slot* slot_at(int i) { return i >= 0 && i < slot_count ? &slots[static_cast<std::size_t>(i)] : nullptr; }

// ---- output into the history -------------------------------------------

void emit(Slot& slot, const char* text, std::size_t n) {
    State& s = slot.s;
    if (s.out_len + n > slot.history.size()) {
        slot.history.resize(s.out_len);
        slot.history.append(text, n);
    }
    s.out_len += n;
}

void emit_number(Slot& slot, std::int32_t v) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", v);
    emit(slot, buf, static_cast<std::size_t>(n));
}

void emit_char(Slot& slot, std::int32_t v) {
    char c = static_cast<char>(v & 0xFF);
    emit(slot, &c, 1);
}

// ---- one step of the target machine --------------------------------------

bool fail(Slot& slot, int status, const std::string& message) {
    slot.s.status = status;
    slot.s.error = message;
    return false;
}

bool t3_fail(Slot& slot, int status, int line, const std::string& message) {
    return fail(slot, status, machines::format("%s:%d: %s", slot.name.c_str(), line, message.c_str()));
}

bool t3_address(Slot& slot, std::int32_t base, std::int32_t disp, int line, std::int32_t& a) {
    a = machines::wrap(std::int64_t{base} + disp);
    if (a >= 0 && a < machines::MEMORY_WORDS) return true;
    return t3_fail(slot, machines::status_bad_address, line,
                   machines::format("address %d is outside memory (0 to %d)", a, machines::MEMORY_WORDS - 1));
}

// Executes one instruction; false when the program stopped or failed.
bool t3_step(Slot& slot) {
    using machines::T3Op;
    State& s = slot.s;
    const auto& code = slot.t3.code;
    const std::size_t count = code.size();
    if (s.pc < 0 || static_cast<std::size_t>(s.pc) >= count)
        return t3_fail(slot, machines::status_bad_jump, count ? code[count - 1].line : slot.t3.end_line,
                       "the program runs past its last instruction without a stop");
    const machines::T3Instruction& in = code[static_cast<std::size_t>(s.pc)];
    if (slot.limit != 0 && s.stats.instructions == slot.limit)
        return t3_fail(slot, machines::status_step_limit, in.line,
                       machines::format("step limit reached: %llu instructions executed without a stop",
                                        static_cast<unsigned long long>(s.stats.instructions)));
    ++s.stats.instructions;
    auto& reg = s.reg;
    auto set = [&](std::uint8_t rd, std::int32_t v) {
        if (rd != 0) reg[rd] = v;
    };
    std::int32_t next = s.pc + 1;
    switch (in.op) {
    case T3Op::ld_imm: set(in.rd, in.value); break;
    case T3Op::ld_mem:
    case T3Op::ld_abs: {
        std::int32_t a = 0;
        if (!t3_address(slot, in.op == T3Op::ld_mem ? reg[in.ra] : 0, in.value, in.line, a)) return false;
        ++s.stats.loads;
        set(in.rd, s.memory[static_cast<std::size_t>(a)]);
        break;
    }
    case T3Op::st: {
        std::int32_t a = 0;
        if (!t3_address(slot, reg[in.ra], in.value, in.line, a)) return false;
        ++s.stats.stores;
        s.memory[static_cast<std::size_t>(a)] = reg[in.rb];
        break;
    }
    case T3Op::alu: {
        std::int32_t b = in.imm ? in.value : reg[in.rb];
        if (in.alu == machines::AluOp::div && b == 0)
            return t3_fail(slot, machines::status_division_by_zero, in.line, "division by zero");
        set(in.rd, machines::alu(in.alu, reg[in.ra], b, s.flags));
        break;
    }
    case T3Op::jmp:
        if (machines::condition_holds(in.cond, s.flags)) {
            if (in.target < 0)
                return t3_fail(slot, machines::status_undefined, in.line,
                               machines::format("jump to %s, which no line defines",
                                                slot.t3.label[static_cast<std::size_t>(s.pc)].c_str()));
            next = in.target;
        }
        break;
    case T3Op::jal:
        if (in.target < 0)
            return t3_fail(slot, machines::status_undefined, in.line,
                           machines::format("call of %s, which no line defines",
                                            slot.t3.label[static_cast<std::size_t>(s.pc)].c_str()));
        ++s.stats.calls;
        s.frames.push_back(Frame{in.target, s.pc + 1, reg[29], s.last_line});
        s.last_line = 0;
        set(in.rd, s.pc + 1);
        next = in.target;
        break;
    case T3Op::jr: {
        std::int32_t to = reg[in.ra];
        if (to < 0 || static_cast<std::size_t>(to) >= count)
            return t3_fail(slot, machines::status_bad_jump, in.line,
                           machines::format("jr %s: %d is no instruction's index (0 to %zu)",
                                            machines::register_name(in.ra).c_str(), to, count - 1));
        if (!s.frames.empty()) {
            s.last_line = s.frames.back().caller_line;
            s.frames.pop_back();
        }
        next = to;
        break;
    }
    case T3Op::print: emit_number(slot, reg[in.ra]); break;
    case T3Op::printch: emit_char(slot, reg[in.ra]); break;
    case T3Op::stop: s.status = machines::status_stopped; return false;
    }
    if (reg[31] > s.max_sp) s.max_sp = reg[31];
    s.pc = next;
    return true;
}

// ---- one step of the icode machine ---------------------------------------

bool icode_fail(Slot& slot, int status, int at, const std::string& message) {
    const auto& p = slot.icode;
    if (at > 0 && at < p.code_top)
        return fail(slot, status,
                    machines::format("%s: position %d (%s): %s", slot.name.c_str(), at,
                                     opcode_name(p.code[static_cast<std::size_t>(at)]), message.c_str()));
    return fail(slot, status, machines::format("%s: position %d: %s", slot.name.c_str(), at, message.c_str()));
}

bool icode_step(Slot& slot) {
    State& s = slot.s;
    const auto& p = slot.icode;
    const int pc = s.pc;
    if (pc < 1 || pc >= p.code_top || !p.starts[static_cast<std::size_t>(pc)]) {
        if (s.last == 0) return icode_fail(slot, machines::status_bad_jump, pc, "the code is empty");
        if (pc == p.code_top && pc == s.last + opcode_size(p.code[static_cast<std::size_t>(s.last)]))
            return icode_fail(slot, machines::status_bad_jump, s.last,
                              "the program runs past the end of its code without a Stop");
        return icode_fail(slot, machines::status_bad_jump, s.last,
                          machines::format("continues at position %d, where no instruction starts", pc));
    }
    if (slot.limit != 0 && s.stats.instructions == slot.limit)
        return icode_fail(slot, machines::status_step_limit, pc,
                          machines::format("step limit reached: %llu instructions executed without a Stop",
                                           static_cast<unsigned long long>(s.stats.instructions)));
    ++s.stats.instructions;
    s.last = pc;
    const auto at = static_cast<std::size_t>(pc);
    const std::uint8_t op = p.code[at];
    const int size = opcode_size(op);
    const int a = size >= 3 ? p.code[at + 1] * 256 + p.code[at + 2] : 0;
    int next = pc + size;
    std::int32_t x = 0, y = 0;
    auto push = [&](std::int32_t v) { s.stack.push_back(v); };
    auto pop = [&](std::int32_t& v) {
        if (s.stack.size() <= s.base) return icode_fail(slot, machines::status_stack_empty, pc, "pop from an empty stack");
        v = s.stack.back();
        s.stack.pop_back();
        return true;
    };
    auto in_memory = [&](std::int64_t addr) {
        if (addr >= 0 && addr < machines::MEMORY_WORDS) return true;
        return icode_fail(slot, machines::status_bad_address, pc,
                          machines::format("address %lld is outside memory (0 to %d)",
                                           static_cast<long long>(addr), machines::MEMORY_WORDS - 1));
    };
    auto load = [&](std::int64_t addr, std::int32_t& v) {
        if (!in_memory(addr)) return false;
        ++s.stats.loads;
        v = s.memory[static_cast<std::size_t>(addr)];
        return true;
    };
    auto store = [&](std::int64_t addr, std::int32_t v) {
        if (!in_memory(addr)) return false;
        ++s.stats.stores;
        s.memory[static_cast<std::size_t>(addr)] = v;
        return true;
    };
    switch (op) {
    case Lit: push(a); break;
    case Lval: push(machines::wrap(std::int64_t{s.bp} - a)); break;
    case Lvalg: push(machines::GLOBAL_BASE + a); break;
    case Rval:
        if (!load(machines::wrap(std::int64_t{s.bp} - a), x)) return false;
        push(x);
        break;
    case Rvalg:
        if (!load(machines::GLOBAL_BASE + a, x)) return false;
        push(x);
        break;
    case Fetch:
        if (!pop(x)) return false;
        if (x == s.bp) s.read_frame_word = true;
        if (!load(x, y)) return false;
        push(y);
        break;
    case Set:
        if (!pop(y) || !pop(x) || !store(x, y)) return false;
        s.stack.resize(s.base);
        break;
    case Index:
        if (!pop(y) || !pop(x)) return false;
        push(machines::wrap(std::int64_t{x} + y));
        break;
    case Jmp: next = a; break;
    case Jz:
        if (!pop(x)) return false;
        if (x == 0) next = a;
        break;
    case Call: {
        if (a == 0) return icode_fail(slot, machines::status_undefined, pc, "call of a function that is never defined");
        if (a >= p.code_top || p.function_at[static_cast<std::size_t>(a)] == 0)
            return icode_fail(slot, machines::status_bad_jump, pc, machines::format("position %d holds no Func", a));
        const auto& f = p.functions[static_cast<std::size_t>(p.function_at[static_cast<std::size_t>(a)])];
        for (int j = f.pv; j >= 1; --j)
            if (!pop(x) || !store(machines::wrap(std::int64_t{s.bp} + j), x)) return false;
        ++s.stats.calls;
        s.frames.push_back(Frame{a, next, s.bp, s.last_line});
        s.last_line = 0;
        s.bases.push_back(s.base);
        s.base = s.stack.size();
        s.rads = next;
        next = a;
        break;
    }
    case Func: {
        const auto& f = p.functions[static_cast<std::size_t>(p.function_at[at])];
        s.bp = machines::wrap(std::int64_t{s.bp} + f.pv + f.lv + 1);
        if (f.callq && !store(s.bp, s.rads)) return false;
        break;
    }
    case Undef: break;
    case Ret0:
    case Ret1: {
        const auto& f = p.functions[static_cast<std::size_t>(p.owner[at])];
        if (op == Ret1) {
            if (!pop(x)) return false;
            s.retv = x;
        }
        if (f.callq && !load(s.bp, s.rads)) return false;
        s.bp = machines::wrap(std::int64_t{s.bp} - (f.pv + f.lv + 1));
        if (s.frames.empty()) return icode_fail(slot, machines::status_bad_jump, pc, "return without a call");
        s.stack.resize(s.base);
        s.base = s.bases.back();
        s.bases.pop_back();
        const int callee = p.function_at[static_cast<std::size_t>(s.frames.back().callee)];
        if (p.functions[static_cast<std::size_t>(callee)].retq) push(s.retv);
        s.last_line = s.frames.back().caller_line;
        s.frames.pop_back();
        next = s.rads;
        break;
    }
    case Stop: s.status = machines::status_stopped; return false;
    case Add:
    case Sub:
    case Mul:
    case Div:
    case And:
    case Or: {
        if (!pop(y) || !pop(x)) return false;
        if (op == Div && y == 0) return icode_fail(slot, machines::status_division_by_zero, pc, "division by zero");
        static constexpr machines::AluOp alu_of[] = {machines::AluOp::add, machines::AluOp::sub,
                                                     machines::AluOp::mul, machines::AluOp::div,
                                                     machines::AluOp::and_, machines::AluOp::or_};
        const int k = op == And ? 4 : op == Or ? 5 : op - Add;
        machines::Flags unused;
        push(machines::alu(alu_of[k], x, y, unused));
        break;
    }
    case Minus:
        if (!pop(x)) return false;
        push(machines::wrap(-std::int64_t{x}));
        break;
    case Not:
        if (!pop(x)) return false;
        push(~x);
        break;
    case Lt:
    case Le:
    case Eq:
    case Ne:
    case Ge:
    case Gt: {
        if (!pop(y) || !pop(x)) return false;
        bool holds = op == Lt ? x < y : op == Le ? x <= y : op == Eq ? x == y : op == Ne ? x != y : op == Ge ? x >= y : x > y;
        push(holds ? 1 : 0);
        break;
    }
    case Print:
        if (!pop(x)) return false;
        emit_number(slot, x);
        break;
    case Printch:
        if (!pop(x)) return false;
        emit_char(slot, x);
        break;
    default: break;
    }
    s.pc = next;
    return true;
}

// ---- the run loop ----------------------------------------------------------

std::int32_t line_at(const Slot& slot, std::int32_t pc) {
    return pc >= 0 && static_cast<std::size_t>(pc) < slot.line_of.size() ? slot.line_of[static_cast<std::size_t>(pc)] : 0;
}

std::int32_t bp_of(const Slot& slot) { return slot.kind == Kind::t3 ? slot.s.reg[29] : slot.s.bp; }

// True when the state meets the slot's stop conditions. A line starts
// where the instruction's source line differs from the last line executed
// in the same call (so the rest of a line after a call is no new start).
bool meets(const Slot& slot) {
    const bool shallow = slot.s.frames.size() <= slot.depth_limit;
    if ((slot.mode & stop_at_depth) && shallow) return true;
    const std::int32_t line = line_at(slot, slot.s.pc);
    if (line == 0 || line == slot.s.last_line) return false;
    if ((slot.mode & stop_at_breakpoint) && static_cast<std::size_t>(slot.s.pc) < slot.marked.size() &&
        slot.marked[static_cast<std::size_t>(slot.s.pc)])
        return true;
    return (slot.mode & stop_at_line) && shallow;
}

// One tick: the line about to be executed becomes the call's last line
// (a call keeps it in its frame and starts with none), then the step.
bool tick(Slot& slot) {
    const std::int32_t line = line_at(slot, slot.s.pc);
    if (line != 0) slot.s.last_line = line;
    const bool going = slot.kind == Kind::t3 ? t3_step(slot) : icode_step(slot);
    ++slot.s.ticks;
    return going;
}

Event run(Slot& slot, std::uint64_t budget) {
    if (slot.s.status >= 0) return slot.s.status == 0 ? Event::stopped : Event::error;
    for (std::uint64_t i = 0; i < budget; ++i) {
        if (!tick(slot)) return slot.s.status == 0 ? Event::stopped : Event::error;
        if (slot.mode != 0 && meets(slot)) return Event::hit;
    }
    return Event::budget;
}

// Runs up to tick `upto` and answers the last tick before it (from the
// current one on) whose state meets the stop conditions, or -1.
double scan(Slot& slot, std::uint64_t upto) {
    double found = -1;
    while (slot.s.ticks < upto && slot.s.status < 0) {
        if (meets(slot)) found = static_cast<double>(slot.s.ticks);
        tick(slot);
    }
    return found;
}

void reset(Slot& slot) {
    slot.s = State{};
    if (slot.kind == Kind::icode) slot.s.pc = 1;
    if (!slot.loaded) {
        slot.s.status = slot.load_status;
        slot.s.error = slot.load_error;
    }
}

}  // namespace runview

using namespace runview;

extern "C" {

// Loads a program into a slot: kind 0 the assembly text, 1 the object file.
// Answers 0, or the load error's status (its line is machines_error).
EMSCRIPTEN_KEEPALIVE int machines_load(int i, int kind, const std::uint8_t* bytes, int len, const char* name) {
    Slot* slot = slot_at(i);
    if (!slot || len < 0) return -1;
    *slot = Slot{};
    last_pages[static_cast<std::size_t>(i)].clear();
    slot->kind = kind == 0 ? Kind::t3 : Kind::icode;
    slot->name = name;
    machines::RunResult r;
    const auto n = static_cast<std::size_t>(len);
    if (slot->kind == Kind::t3)
        slot->loaded = machines::load_t3(std::string_view(reinterpret_cast<const char*>(bytes), n), slot->name, slot->t3, r);
    else
        slot->loaded = machines::load_icode(std::span<const std::uint8_t>(bytes, n), slot->name, slot->icode, r);
    slot->load_status = r.status;
    slot->load_error = r.error;
    reset(*slot);
    return slot->loaded ? 0 : r.status;
}

// Number of positions a pc can take (instructions, or code positions).
EMSCRIPTEN_KEEPALIVE int machines_pc_count(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return 0;
    return slot->kind == Kind::t3 ? static_cast<int>(slot->t3.code.size()) : slot->icode.code_top;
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
    slot->line_of.assign(static_cast<std::size_t>(machines_pc_count(i)), 0);
    return slot->line_of.data();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* machines_marks(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return nullptr;
    slot->marked.assign(static_cast<std::size_t>(machines_pc_count(i)), 0);
    return slot->marked.data();
}

EMSCRIPTEN_KEEPALIVE void machines_set_limit(int i, double limit) {
    if (Slot* slot = slot_at(i)) slot->limit = static_cast<std::uint64_t>(limit);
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

EMSCRIPTEN_KEEPALIVE int machines_run(int i, double budget) {
    Slot* slot = slot_at(i);
    if (!slot) return static_cast<int>(Event::error);
    return static_cast<int>(run(*slot, static_cast<std::uint64_t>(budget)));
}

EMSCRIPTEN_KEEPALIVE double machines_scan(int i, double upto) {
    Slot* slot = slot_at(i);
    return slot ? scan(*slot, static_cast<std::uint64_t>(upto)) : -1;
}

EMSCRIPTEN_KEEPALIVE int machines_snapshot(int i) {
    Slot* slot = slot_at(i);
    return slot ? take_snapshot(i, *slot) : 0;
}

EMSCRIPTEN_KEEPALIVE int machines_restore(int i, int id) {
    Slot* slot = slot_at(i);
    auto it = snapshots.find(id);
    if (!slot || it == snapshots.end() || it->second->slot != i) return 0;
    return restore_snapshot(*slot, *it->second) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void machines_free(int id) { free_snapshot(id); }

// Bytes the snapshots of a slot hold, pages shared between them once.
EMSCRIPTEN_KEEPALIVE double machines_history_bytes(int i) {
    return i >= 0 && i < slot_count ? history_bytes[static_cast<std::size_t>(i)] : 0;
}

// ---- reading a slot's state ----

EMSCRIPTEN_KEEPALIVE double machines_ticks(int i) { return slot_at(i) ? static_cast<double>(slot_at(i)->s.ticks) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_status(int i) { return slot_at(i) ? slot_at(i)->s.status : -1; }
EMSCRIPTEN_KEEPALIVE const char* machines_error(int i) { return slot_at(i) ? slot_at(i)->s.error.c_str() : ""; }
EMSCRIPTEN_KEEPALIVE int machines_pc(int i) { return slot_at(i) ? slot_at(i)->s.pc : 0; }
EMSCRIPTEN_KEEPALIVE int machines_depth(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.frames.size()) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_bp(int i) { return slot_at(i) ? bp_of(*slot_at(i)) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_last_line(int i) { return slot_at(i) ? slot_at(i)->s.last_line : 0; }
EMSCRIPTEN_KEEPALIVE int machines_max_sp(int i) { return slot_at(i) ? slot_at(i)->s.max_sp : 0; }
EMSCRIPTEN_KEEPALIVE int machines_read_frame_word(int i) { return slot_at(i) && slot_at(i)->s.read_frame_word; }

EMSCRIPTEN_KEEPALIVE double machines_stat(int i, int which) {
    Slot* slot = slot_at(i);
    if (!slot) return 0;
    const machines::Stats& st = slot->s.stats;
    const std::uint64_t v[] = {st.instructions, st.loads, st.stores, st.calls};
    return which >= 0 && which < 4 ? static_cast<double>(v[which]) : 0;
}

EMSCRIPTEN_KEEPALIVE std::int32_t* machines_memory(int i) { return slot_at(i) ? slot_at(i)->s.memory.data() : nullptr; }

// Registers: the 32 of the target; on the icode machine bp, rads, retv.
EMSCRIPTEN_KEEPALIVE std::int32_t* machines_registers(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return nullptr;
    if (slot->kind == Kind::icode) {
        slot->s.reg[0] = slot->s.bp;
        slot->s.reg[1] = slot->s.rads;
        slot->s.reg[2] = slot->s.retv;
    }
    return slot->s.reg.data();
}

EMSCRIPTEN_KEEPALIVE int machines_flags(int i) {
    Slot* slot = slot_at(i);
    if (!slot) return 0;
    return (slot->s.flags.z ? 1 : 0) | (slot->s.flags.n ? 2 : 0) | (slot->s.flags.v ? 4 : 0);
}

EMSCRIPTEN_KEEPALIVE std::int32_t* machines_stack(int i) { return slot_at(i) ? slot_at(i)->s.stack.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int machines_stack_size(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.stack.size()) : 0; }
EMSCRIPTEN_KEEPALIVE int machines_stack_base(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.base) : 0; }

// The frames as rows of four: callee, return position, bp at the call, caller's line.
EMSCRIPTEN_KEEPALIVE std::int32_t* machines_frames(int i) {
    Slot* slot = slot_at(i);
    return slot && !slot->s.frames.empty() ? &slot->s.frames.front().callee : nullptr;
}
EMSCRIPTEN_KEEPALIVE int machines_frame_count(int i) { return slot_at(i) ? static_cast<int>(slot_at(i)->s.frames.size()) : 0; }

EMSCRIPTEN_KEEPALIVE const char* machines_output(int i) { return slot_at(i) ? slot_at(i)->history.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE double machines_output_size(int i) { return slot_at(i) ? static_cast<double>(slot_at(i)->s.out_len) : 0; }

}  // extern "C"
