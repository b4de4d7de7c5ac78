// Loader and interpreter of icode object files.
//
// The loader checks the header, then walks the code from position 1 by the
// opcode sizes, marking where each instruction starts and building one row
// per Func with its pv, lv, retq (last return in code order is Ret1) and
// callq (the code holds a Call), as the code generator's first pass does.
// A second walk decodes every instruction into its record: the operand
// read, the position that follows, the callee's row of a Call, the frame
// size of a Func or return; a Call also gets the record it returns to, its
// callee's position and the highest bp at which its arguments fit in
// memory. Positions where no instruction starts hold a record that reports
// so; the last instruction continues at a record of its own past them,
// which reports running past the end. Each record also knows how many
// records its run has (up to the next jump, call, return or stop) and
// where the interpreter's code for it begins, and the program knows the
// most words a run can push. Each of these is a step of its own, in the
// order load_icode calls them.
//
// The interpreter writes each operation once, with its arithmetic and its
// comparisons from machine.h; the two-word operators run on the stack and,
// fused with a Lit before them, from the same body (ICODE_OPERATORS).
//
// The interpreter follows the frame convention of the compiled code (see the
// header). Each call opens a new part of the value stack: a function can
// pop only what it pushed itself, a Set drops what the function left below
// its two operands (values of calls made as statements, which the compiler's
// operand stack drops at the same place), and a return drops the rest of the
// part and then pushes the result when the callee's retq is 1: the value
// of the last Ret1 executed anywhere, which the target still holds in retv.
#include "machines/icode_machine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "icode/opcodes.h"

namespace machines {

using compiler::opcode_count;
using compiler::opcode_name;
using compiler::opcode_size;
using compiler::operand_count;

namespace {

int word_at(std::span<const std::uint8_t> b, std::size_t offset) {
    return b[offset] * 256 + b[offset + 1];
}

// The file begins with the header line of an assembly text (".s").
bool is_assembly_text(std::span<const std::uint8_t> b) {
    return b.size() >= 3 && b[0] == '.' && b[1] == 's' && (b[2] == '\n' || b[2] == '\r' || b[2] == ' ');
}

// Checks the header words; an empty message when they are right.
std::string header_problem(std::span<const std::uint8_t> bytes) {
    if (is_assembly_text(bytes)) return "an assembly text, not an object file: t3run runs it";
    if (bytes.size() < base::object_header_bytes)
        return format("%zu bytes are too few for an object file header (16 bytes)", bytes.size());
    const int magic = word_at(bytes, 0);
    if (magic != base::object_magic)
        return format("not an object file: it begins with 0x%04X, not 0x%04X", magic, base::object_magic);
    const int version = word_at(bytes, 2);
    if (version != base::object_version)
        return format("object file version %d, this machine runs version %d", version, base::object_version);
    const int code_top = word_at(bytes, 4);
    if (code_top == 0) return "code top 0 in the header (code positions start at 1)";
    for (std::size_t offset = 8; offset < base::object_header_bytes; offset += 2)
        if (word_at(bytes, offset) != 0)
            return format("reserved header word at offset %zu is %d, not 0", offset, word_at(bytes, offset));
    const std::size_t expected = 15 + static_cast<std::size_t>(code_top);
    if (bytes.size() < expected)
        return format("the file ends after %zu code bytes, its header announces %d",
                      bytes.size() - base::object_header_bytes, code_top - 1);
    if (bytes.size() > expected)
        return format("%zu extra bytes after the %d code bytes its header announces", bytes.size() - expected,
                      code_top - 1);
    return "";
}

// The header checked, its sizes and the code bytes taken.
std::string read_header(std::span<const std::uint8_t> bytes, IcodeProgram& p) {
    std::string problem = header_problem(bytes);
    if (!problem.empty()) return problem;
    p.code_top = word_at(bytes, 4);
    p.data_top = word_at(bytes, 6);
    p.code.assign(bytes.begin() + 15, bytes.end());  // code[p] = byte at offset 15 + p
    p.code[0] = 0;
    return "";
}

int operand(const IcodeProgram& p, int at, int k) {
    const auto i = static_cast<std::size_t>(at) + 1 + 2 * static_cast<std::size_t>(k);
    return p.code[i] * 256 + p.code[i + 1];
}

// The first walk: instruction starts, function rows, owners.
std::string walk_functions(IcodeProgram& p) {
    using enum compiler::Opcode;
    const auto top = static_cast<std::size_t>(p.code_top);
    p.owner.assign(top, 0);
    p.functions.assign(1, IcodeFunction{});
    p.record_at.assign(top, -1);  // every position: no instruction yet
    int row = 0;
    for (int at = 1; at < p.code_top;) {
        const std::uint8_t op = p.code[static_cast<std::size_t>(at)];
        if (op >= opcode_count) return format("position %d: byte %d is no opcode", at, op);
        const int size = opcode_size(op);
        if (at + size > p.code_top)
            return format("position %d: %s needs %d bytes, the code ends before", at, opcode_name(op), size);
        switch (op) {
        case Func:
            p.functions.push_back(IcodeFunction{at, operand(p, at, 0), operand(p, at, 1), false, false});
            row = static_cast<int>(p.functions.size()) - 1;
            break;
        case Call: p.functions[static_cast<std::size_t>(row)].callq = true; break;
        case Ret0:
        case Ret1:
            if (row == 0) return format("position %d: %s outside any function", at, opcode_name(op));
            p.functions[static_cast<std::size_t>(row)].retq = op == Ret1;
            break;
        default: break;
        }
        p.owner[static_cast<std::size_t>(at)] = row;
        p.record_at[static_cast<std::size_t>(at)] = 0;  // marks a start until decoded
        p.last_start = at;
        at += size;
    }
    return "";
}

// The record of the instruction at `at`.
IcodeInstruction decode(const IcodeProgram& p, int at) {
    using enum compiler::Opcode;
    const std::uint8_t op = p.code[static_cast<std::size_t>(at)];
    IcodeInstruction r;
    r.a = operand_count(op) > 0 ? operand(p, at, 0) : 0;
    const IcodeFunction& own = p.functions[static_cast<std::size_t>(p.owner[static_cast<std::size_t>(at)])];
    const int frame = own.pv + own.lv + 1;
    switch (op) {
    case Func:
        r.op = own.callq ? IcodeOp::func_save : IcodeOp::func;
        r.a = frame;
        break;
    case Ret0:
    case Ret1:
        r.op = op == Ret1 ? (own.callq ? IcodeOp::ret1_save : IcodeOp::ret1)
                          : (own.callq ? IcodeOp::ret0_save : IcodeOp::ret0);
        r.a = frame;
        break;
    case Call:
        r.op = IcodeOp::call;
        if (r.a == 0) {
            r.op = IcodeOp::call_undefined;
        } else if (r.a >= p.code_top || p.code[static_cast<std::size_t>(r.a)] != Func ||
                   p.record_at[static_cast<std::size_t>(r.a)] < 0) {
            r.op = IcodeOp::call_nowhere;
        } else {
            const auto callee = std::find_if(p.functions.begin(), p.functions.end(),
                                             [&](const IcodeFunction& f) { return f.loc == r.a; });
            r.a = callee->pv;  // the arguments it pops
            if (callee->retq) r.op = IcodeOp::call_value;
            if (callee->pv == 1) r.op = callee->retq ? IcodeOp::call_one_value : IcodeOp::call_one;
        }
        break;
    default: {
        static constexpr IcodeOp plain[] = {
            IcodeOp::lit,  IcodeOp::lval, IcodeOp::lvalg, IcodeOp::rval,  IcodeOp::rvalg, IcodeOp::fetch,
            IcodeOp::set,  IcodeOp::index, IcodeOp::jmp,  IcodeOp::jz,    IcodeOp::call,  IcodeOp::func,
            IcodeOp::undef, IcodeOp::ret0, IcodeOp::ret1, IcodeOp::stop,  IcodeOp::add,   IcodeOp::sub,
            IcodeOp::mul,  IcodeOp::div,  IcodeOp::minus, IcodeOp::not_,  IcodeOp::and_,  IcodeOp::or_,
            IcodeOp::lt,   IcodeOp::le,   IcodeOp::eq,    IcodeOp::ne,    IcodeOp::ge,    IcodeOp::gt,
            IcodeOp::print, IcodeOp::printch};
        static_assert(std::size(plain) == opcode_count);
        r.op = plain[op];
    }
    }
    return r;
}

// Words an instruction can add to the stack: the loads push one, a return
// pushes at most one above the part it drops; the others pop at least as
// many as they push.
std::size_t pushes_of(IcodeOp op) {
    switch (op) {
    case IcodeOp::lit: case IcodeOp::lval: case IcodeOp::lvalg: case IcodeOp::rval: case IcodeOp::rvalg:
    case IcodeOp::ret0: case IcodeOp::ret0_save: case IcodeOp::ret1: case IcodeOp::ret1_save:
        return 1;
    default: return 0;
    }
}

// Control does not go on to the next record (a Jz may).
bool ends_run(IcodeOp op) {
    return op == IcodeOp::jmp || is_call(op) || op == IcodeOp::call_undefined || op == IcodeOp::call_nowhere ||
           is_return(op) || op == IcodeOp::stop;
}

// The most words pushed from any record up to the next record that ends a
// run, plus two.
std::size_t push_room(const std::vector<IcodeInstruction>& records, std::size_t count) {
    std::size_t most = 0, run = 0;
    for (std::size_t i = count; i-- > 0;) {
        if (ends_run(records[i].op)) run = 0;
        run += pushes_of(records[i].op);
        most = std::max(most, run);
    }
    return most + 2;
}

// The second walk: every instruction decoded into its record, in code
// order, then the end record that the last instruction runs into. Returns
// the number of instructions.
std::size_t decode_records(IcodeProgram& p) {
    std::vector<IcodeInstruction>& records = p.records;
    records.clear();  // record_at still marks the starts with 0
    for (int at = 1; at < p.code_top; at += opcode_size(p.code[static_cast<std::size_t>(at)])) {
        p.record_at[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(records.size());
        records.push_back(decode(p, at));
        records.back().pos = at;
    }
    IcodeInstruction end;
    end.op = IcodeOp::fell_off;
    end.pos = p.code_top;
    records.push_back(end);
    return records.size() - 1;
}

// The record at a jump's or call's target; a position where no instruction
// starts gets a record of its own (one per position) that reports so.
class TargetRecords {
public:
    explicit TargetRecords(IcodeProgram& p) : p_(p) {}
    std::int32_t of(int target) {
        if (target >= 1 && target < p_.code_top && p_.record_at[static_cast<std::size_t>(target)] >= 0)
            return p_.record_at[static_cast<std::size_t>(target)];
        for (const auto& [pos, index] : nowhere_)
            if (pos == target) return index;
        IcodeInstruction r;
        r.op = IcodeOp::nowhere;
        r.pos = target;
        p_.records.push_back(r);
        nowhere_.emplace_back(target, static_cast<std::int32_t>(p_.records.size() - 1));
        return nowhere_.back().second;
    }

private:
    IcodeProgram& p_;
    std::vector<std::pair<int, std::int32_t>> nowhere_;  // position, its record
};

// The moves from each of the first `count` records that jumps or calls to
// the record of its target (a jump also its index); a call also gets the record after it, its
// callee's position, the position it returns to and the highest bp at
// which its arguments fit in memory.
void resolve_targets(IcodeProgram& p, std::size_t count) {
    TargetRecords targets(p);
    constexpr auto bytes = static_cast<std::int32_t>(sizeof(IcodeInstruction));
    for (std::size_t i = 0; i < count; ++i) {
        const IcodeOp op = p.records[i].op;
        const bool jump = op == IcodeOp::jmp || op == IcodeOp::jz;
        if (!jump && !is_call(op)) continue;
        const int target = jump ? p.records[i].a : operand(p, p.records[i].pos, 0);
        const std::int32_t to = targets.of(target);  // may add a record
        IcodeInstruction& r = p.records[i];
        r.link = (to - static_cast<std::int32_t>(i)) * bytes;
        if (jump) {
            r.back = to;
            continue;
        }
        r.back = static_cast<std::int32_t>(i) + 1;
        r.callee = target;
        r.rads = r.pos + 3;
        r.bp_most = static_cast<std::uint32_t>(base::memory_words - 1 - r.a);  // pv < memory_words
    }
}

// The room the stack keeps above its top, and each record's run: the
// records from it to the next one that ends a run.
void measure_runs(IcodeProgram& p, std::size_t count) {
    std::vector<IcodeInstruction>& records = p.records;
    p.push_room = push_room(records, count);
    for (std::size_t i = count; i-- > 0;) {  // the end record's run is 1
        const int after = ends_run(records[i].op) ? 0 : records[i + 1].run;
        records[i].run = static_cast<std::uint16_t>(std::min(1 + after, 65535));
    }
}

}  // namespace

// How the interpreter goes from one instruction to the next: by runs of
// records counted at once, counted one by one, or not at all (one: it
// executes the instruction at the pc and returns; one_call: the same for a
// call or a return, which `one` hands on, so that the operations that need
// the most registers keep them out of the others' way).
enum class Pace : std::uint8_t { runs, counted, one, one_call };

template <bool Trace, Pace Go, int Only = -1>
Event interpret(const IcodeProgram& p, IcodeState* state, std::uint64_t budget, std::string* change,
                const void* const** table);

// The operators that take the two top words of the stack and push one
// word. The interpreter runs each of them in two forms made from its one
// body (`operate`): on the two top words, and fused with a Lit before it,
// on the top word and the Lit's operand.
#define ICODE_OPERATORS(X) X(index) X(add) X(sub) X(mul) X(and_) X(or_) X(lt) X(le) X(eq) X(ne) X(ge) X(gt)

// Every operation, in IcodeOp order.
#define ICODE_EVERY_OPERATION(X)                                                                            \
    X(lit) X(lval) X(lvalg) X(rval) X(rvalg) X(fetch) X(set) X(index) X(jmp) X(jz) X(call) X(func)         \
    X(func_save) X(undef) X(ret0) X(ret0_save) X(ret1) X(ret1_save) X(stop) X(add) X(sub) X(mul) X(div)    \
    X(minus) X(not_) X(and_) X(or_) X(lt) X(le) X(eq) X(ne) X(ge) X(gt) X(print) X(printch)               \
    X(call_undefined) X(call_nowhere) X(nowhere) X(fell_off) X(call_value) X(call_one) X(call_one_value)
#define ICODE_CHECK_ORDER(NAME) +1
static_assert(0 ICODE_EVERY_OPERATION(ICODE_CHECK_ORDER) == static_cast<int>(IcodeOp::call_one_value) + 1);
#undef ICODE_CHECK_ORDER

#define ICODE_OPERATION(NAME) IcodeOp::NAME,
constexpr IcodeOp fused_operators[] = {ICODE_OPERATORS(ICODE_OPERATION)};
#undef ICODE_OPERATION

// Where the interpreter's code for each record begins; a Lit followed by
// an operator runs both in one go (a Lit never ends a run, so both are in
// the same one).
void thread_records(IcodeProgram& program) {
    const void* const* code = nullptr;
    interpret<false, Pace::runs>(program, nullptr, 0, nullptr, &code);
    for (IcodeInstruction& r : program.records) r.go = code[static_cast<std::size_t>(r.op)];
    constexpr std::size_t first_fused = static_cast<std::size_t>(IcodeOp::call_one_value) + 1;
    for (std::size_t i = 0; i + 1 < program.records.size(); ++i) {
        if (program.records[i].op != IcodeOp::lit) continue;
        const auto* f = std::find(std::begin(fused_operators), std::end(fused_operators), program.records[i + 1].op);
        if (f != std::end(fused_operators))
            program.records[i].go = code[first_fused + static_cast<std::size_t>(f - std::begin(fused_operators))];
    }
}

bool IcodeProgram::starts_at(int p) const {
    return p >= 1 && p < code_top && record_at[static_cast<std::size_t>(p)] >= 0;
}

int IcodeProgram::owner_of(int p) const {
    return p >= 1 && p < code_top ? owner[static_cast<std::size_t>(p)] : 0;
}

bool load_icode(std::span<const std::uint8_t> bytes, std::string_view name, IcodeProgram& program,
                RunResult& result) {
    program = IcodeProgram{};
    program.name = std::string(name);
    auto fail = [&](const std::string& message) {
        result.status = status_bad_object;
        result.error = format("%s: %s", program.name.c_str(), message.c_str());
        return false;
    };
    std::string problem = read_header(bytes, program);
    if (problem.empty()) problem = walk_functions(program);
    if (!problem.empty()) return fail(problem);
    const std::size_t count = decode_records(program);
    resolve_targets(program, count);
    measure_runs(program, count);
    thread_records(program);
    return true;
}

namespace {

[[gnu::cold]] void fail(const IcodeProgram& p, IcodeState& s, int status, std::int32_t at,
                        const std::string& message) {
    s.end = Event::error;
    s.status = status;
    if (at > 0 && at < p.code_top)
        s.error = format("%s: position %d (%s): %s", p.name.c_str(), at,
                         opcode_name(p.code[static_cast<std::size_t>(at)]), message.c_str());
    else
        s.error = format("%s: position %d: %s", p.name.c_str(), at, message.c_str());
}

[[gnu::cold]] std::string address_message(std::int64_t a) {
    return format("address %lld is outside memory (0 to %d)", static_cast<long long>(a), base::memory_words - 1);
}

// Control stands where no instruction starts.
[[gnu::cold]] void fail_nowhere(const IcodeProgram& p, IcodeState& s) {
    const std::int32_t last = s.jumped_from;
    if (last == 0)
        fail(p, s, status_bad_jump, s.pc, "the code is empty");
    else if (s.pc == p.code_top && s.pc == last + opcode_size(p.code[static_cast<std::size_t>(last)]))
        fail(p, s, status_bad_jump, last, "the program runs past its last instruction without a stop");
    else
        fail(p, s, status_bad_jump, last, format("continues at position %d, where no instruction starts", s.pc));
}


// Address arithmetic wraps like the words.
inline std::int32_t add_wrapped(std::int32_t a, std::int32_t b) { return compute<AluOp::add>(a, b); }
inline std::int32_t sub_wrapped(std::int32_t a, std::int32_t b) { return compute<AluOp::sub>(a, b); }

// x op y of an operator that pops two words and pushes one (Div: y is not 0).
template <IcodeOp Op>
[[gnu::always_inline]] inline std::int32_t operate(std::int32_t x, std::int32_t y) {
    if constexpr (Op == IcodeOp::index || Op == IcodeOp::add) return compute<AluOp::add>(x, y);
    if constexpr (Op == IcodeOp::sub) return compute<AluOp::sub>(x, y);
    if constexpr (Op == IcodeOp::mul) return compute<AluOp::mul>(x, y);
    if constexpr (Op == IcodeOp::div) return compute<AluOp::div>(x, y);
    if constexpr (Op == IcodeOp::and_) return compute<AluOp::and_>(x, y);
    if constexpr (Op == IcodeOp::or_) return compute<AluOp::or_>(x, y);
    if constexpr (Op == IcodeOp::lt) return compare<Cond::lt>(x, y);
    if constexpr (Op == IcodeOp::le) return compare<Cond::le>(x, y);
    if constexpr (Op == IcodeOp::eq) return compare<Cond::eq>(x, y);
    if constexpr (Op == IcodeOp::ne) return compare<Cond::neq>(x, y);
    if constexpr (Op == IcodeOp::ge) return compare<Cond::ge>(x, y);
    if constexpr (Op == IcodeOp::gt) return compare<Cond::gt>(x, y);
}

}  // namespace

namespace {

// What the interpreter keeps in locals, put back into the state when a run
// of steps ends.
struct IcodeLocals {
    std::int32_t pc, record, bp, jumped_from;
    std::size_t depth, floor, frames;
    std::uint64_t executed;
};

[[gnu::always_inline]] inline void store(IcodeState& s, const IcodeLocals& l) {
    s.pc = l.pc;
    s.record = l.record;
    s.bp = l.bp;
    s.jumped_from = l.jumped_from;
    s.depth = l.depth;
    s.base = l.floor;
    s.frame_count = l.frames;
    s.steps += l.executed;
}

// The trace's changes without the space after the last.
void trim(std::string* change) {
    if (change && !change->empty() && change->back() == ' ') change->pop_back();
}

[[gnu::always_inline]] inline Event leave(IcodeState& s, const IcodeLocals& l, std::string* change, Event e) {
    store(s, l);
    trim(change);
    return e;
}

// The end of an instruction executed alone: what it leaves in locals (the
// record, the stack's top) back in the state, and its step counted. The
// depth is found from the top it started at (`top0`, at depth `depth0`),
// which the compiler folds into the depth moved by what the instruction
// pushed and popped; an instruction that leaves the top where it was (a
// Func, a Jmp) stores none.
[[gnu::always_inline]] inline Event leave_one(IcodeState& s, const IcodeInstruction* in, std::int32_t record,
                                              const std::int32_t* top, const std::int32_t* top0,
                                              std::size_t depth0) {
    s.pc = in->pos;
    s.record = record;
    if (top != top0) s.depth = depth0 + static_cast<std::size_t>(top - top0);
    ++s.steps;
    return Event::none;
}

// The end of a call or a return executed alone: control at position `pc`
// and its record, `depth` words on the stack, the step counted.
[[gnu::always_inline]] inline Event leave_landed(IcodeState& s, std::int32_t pc, std::int32_t record,
                                                 std::size_t depth) {
    s.pc = pc;
    s.record = record;
    s.depth = depth;
    ++s.steps;
    return Event::none;
}

// A return executed alone to a position other than after its call: its
// record looked up (none where no instruction starts, which the next step
// reports). Apart, so that the return after its call keeps few registers.
[[gnu::cold, gnu::noinline]] Event land_elsewhere(const IcodeProgram& p, IcodeState& s, std::int32_t to,
                                                  std::size_t depth) {
    const auto at = static_cast<std::uint32_t>(to);
    const bool starts = at < p.record_at.size() && p.record_at[at] >= 0;
    return leave_landed(s, to, starts ? p.record_at[at] : -1, depth);
}

// Whether `i` is the index of a record, found without dividing by the
// size of one.
[[gnu::always_inline]] inline bool is_record(const IcodeProgram& p, std::uint32_t i) {
    return std::size_t{i} * sizeof(IcodeInstruction) < p.records.size() * sizeof(IcodeInstruction);
}

// Doubles the room of the operand stack until `room` words are free above
// its `used` ones; the new place of its words.
[[gnu::noinline]] std::int32_t* grow(IcodeState& s, std::size_t used, std::size_t room) {
    std::size_t size = std::max<std::size_t>(s.stack_words.size(), 1);
    while (size < used || size - used < room) size *= 2;
    s.stack_words.resize(size);
    return s.stack_words.data();
}

void trace_store(std::string* change, std::int64_t a, std::int32_t v) {
    *change += format("[%lld]=%d ", static_cast<long long>(a), v);
}

// The record `bytes` bytes after `in`.
inline const IcodeInstruction* moved(const IcodeInstruction* in, std::int32_t bytes) {
    return reinterpret_cast<const IcodeInstruction*>(reinterpret_cast<const char*>(in) + bytes);
}

}  // namespace

// The interpreter: memory, rads and retv are used in place in the state;
// the position (a pointer to its record), the operand stack's top and floor
// (pointers into its words), the next frame row, bp and the budget live in
// locals that go back into the state when the run of steps ends (before
// anything is called, so that none of them has to live across a call).
// The dispatch is threaded: each instruction jumps to the code of the next
// through the address in its record (with Trace and when counting one by
// one, through the table of label addresses in IcodeOp order); records hold
// the byte distances to a jump's or call's target.
//
// Where control lands (the start, a jump, a call, a return) two checks
// cover the whole run that begins there: the stack has push_room words free
// above its top (else it grows), so no push checks; and the steps left cover
// the run's records, which are counted at once, so no instruction counts
// itself (one that leaves the run early, by a taken Jz, an output or an
// error, gives back the count of the records after it). When fewer steps
// are left than the run has, the rest of the budget runs counted one by
// one, each instruction counted as it starts. At the pace of one, the same
// bodies execute the one instruction at the pc: the budget is one, counted
// at the start, and where an instruction would go on to the next one it
// returns. There the floor, the frame rows, bp, memory and the last jump are
// used in the state where they stand (only the record and the stack's top
// are in locals, put back as the index after the record's and the depth), a
// push checks its one word of room (the next run makes the room of its own),
// the stack's checks compare depths, and a call or a return goes on at the
// pace of one_call, so that the others need few registers and none saved.
// A call or a return puts back where it lands as the position and record
// it knows (the callee's, from the record of its position; the record
// after the call, from the frame row), not from the record's address; a
// return elsewhere looks its record up in a function of its own. Given an operation (`Only`), the pace
// of one is that operation's body alone: the dispatch is a switch that goes
// to its label, and the compiler drops every other body, which makes the
// small function of each operation that the single step's table calls.
template <bool Trace, Pace Go, int Only>
Event interpret(const IcodeProgram& p, IcodeState* state, std::uint64_t budget, std::string* change,
                const void* const** table) {
    constexpr bool alone = Only >= 0;
    const void* const* labels = nullptr;  // no label's address in the function of one operation
    if constexpr (!alone) {
        static constexpr const void* label_table[] = {
            &&lit,  &&lval,   &&lvalg,  &&rval,  &&rvalg,  &&fetch, &&set,   &&index, &&jmp,  &&jz,
            &&call, &&func,   &&func_save, &&undef, &&ret0, &&ret0_save, &&ret1, &&ret1_save, &&stop,
            &&add,  &&sub,    &&mul,    &&div,   &&minus,  &&not_,  &&and_,  &&or_,   &&lt,   &&le,
            &&eq,   &&ne,     &&ge,     &&gt,    &&print,  &&printch, &&call_undefined, &&call_nowhere,
            &&nowhere, &&fell_off, &&call_value, &&call_one, &&call_one_value,
            // a Lit and the operator after it in one go (fused_operators order)
#define ICODE_FUSED_LABEL(NAME) &&lit_##NAME,
            ICODE_OPERATORS(ICODE_FUSED_LABEL)
#undef ICODE_FUSED_LABEL
        };
        static_assert(std::size(label_table) ==
                      static_cast<std::size_t>(IcodeOp::call_one_value) + 1 + std::size(fused_operators));
        labels = label_table;
    }
    constexpr bool one = Go == Pace::one || Go == Pace::one_call;
    if (Go == Pace::runs && table) {  // the loader asks where the code of each operation begins
        *table = labels;
        return Event::none;
    }
    if constexpr (one) change = nullptr;
// At the pace of one: the instruction, which has changed nothing yet, run
// by the interpreter at a budget of one instead.
#define ICODE_DEFER \
    if constexpr (one) return interpret<false, Pace::runs>(p, state, 1, nullptr, nullptr)
// At the pace of one: a call or a return, executed at the pace of one_call.
#define ICODE_HAND_ON \
    if constexpr (Go == Pace::one) return interpret<false, Pace::one_call>(p, state, 1, nullptr, nullptr)
    IcodeState& s = *state;
    const IcodeInstruction* const records = p.records.data();
    // What returns, jumps and calls look at beside the record: in locals
    // when running, read where used when executing one instruction (which
    // then needs fewer registers).
    const std::int32_t* const record_at_ = one ? nullptr : p.record_at.data();
    const auto positions_ = one ? 0 : static_cast<std::uint32_t>(p.record_at.size());
    const auto record_count_ = one ? 0 : static_cast<std::uint32_t>(p.records.size());
#define ICODE_RECORD_AT (one ? p.record_at.data() : record_at_)
#define ICODE_POSITIONS (one ? static_cast<std::uint32_t>(p.record_at.size()) : positions_)
    std::int32_t* const mem_ = one ? nullptr : s.memory.data();
#define ICODE_MEMORY (one ? s.memory.data() : mem_)
    const std::size_t room = p.push_room;
    if constexpr (!one) {  // at the pace of one, each push checks its word instead
        if (s.stack_words.size() < s.depth || s.stack_words.size() - s.depth < room) grow(s, s.depth, room);
        if (s.frame_rows.size() < s.frame_count) s.frame_rows.resize(s.frame_count);
    }
    std::int32_t* top = s.stack_words.data() + s.depth;
    [[maybe_unused]] const std::int32_t* const top0 = top;  // at the pace of one: where the top was
    [[maybe_unused]] const std::size_t depth0 = s.depth;
    // At the pace of one the floor, the frame rows, bp and the last jump
    // are used where they stand in the state, so that an instruction reads
    // and writes only what it uses; running, they live in locals.
    std::int32_t* floor_ = one ? nullptr : s.stack_words.data() + s.base;
#define ICODE_FLOOR (one ? s.stack_words.data() + s.base : floor_)
// At the pace of one: the depth of a place in the stack's words, from
// where the top was (which the compiler folds into the depth).
#define ICODE_DEPTH_OF(P) (depth0 + static_cast<std::size_t>((P) - top0))
#define ICODE_SET_FLOOR(P)                         \
    do {                                          \
        if constexpr (one) s.base = ICODE_DEPTH_OF(P); \
        else floor_ = (P);                        \
    } while (false)
// The floor as an index of the stack's words, and set from one.
#define ICODE_FLOOR_INDEX (one ? s.base : static_cast<std::size_t>(floor_ - s.stack_words.data()))
#define ICODE_SET_FLOOR_INDEX(I)                          \
    do {                                                 \
        if constexpr (one) s.base = (I);                 \
        else floor_ = s.stack_words.data() + (I);        \
    } while (false)
    // top <= limit on landing
    std::int32_t* limit = one ? nullptr : s.stack_words.data() + (s.stack_words.size() - room);
    std::int32_t bp_ = one ? 0 : s.bp;
#define ICODE_BP (one ? s.bp : bp_)
    IcodeFrame* frame_ = one ? nullptr : s.frame_rows.data() + s.frame_count;  // where the next call's row goes
#define ICODE_FRAME (one ? s.frame_rows.data() + s.frame_count : frame_)
#define ICODE_PUSH_FRAME(ROW)                                      \
    do {                                                           \
        if constexpr (one) s.frame_rows.data()[s.frame_count++] = (ROW); \
        else *frame_++ = (ROW);                                    \
    } while (false)
#define ICODE_POP_FRAME (one ? s.frame_rows.data()[--s.frame_count] : *--frame_)
    IcodeFrame* frames_end = one ? nullptr : s.frame_rows.data() + s.frame_rows.size();
    std::int32_t at_record = one ? s.record : 0;  // at the pace of one: the index of `in`
    const IcodeInstruction* in = records + std::max(s.record, 0);
    const IcodeInstruction* from = nullptr;  // the last instruction that jumped, when it jumps here
#define ICODE_FROM(IN)                                     \
    do {                                                   \
        if constexpr (one) s.jumped_from = (IN)->pos;      \
        else from = (IN);                                  \
    } while (false)
    const auto budget_steps = one ? 1 : static_cast<std::int64_t>(std::min<std::uint64_t>(budget, INT64_MAX));
    std::int64_t left = one ? 0 : budget_steps;
    const std::size_t out_from = s.output.size();

// The dispatch and the checks that the operations use: where a run of steps
// ends, the stack's checks, a push, the step to the next record (by runs or
// by runs, one by one or not at all, as the pace says), a jump.
#define ICODE_PC (in->pos)
#define ICODE_LOCALS(PC, RECORD)                                                                   \
    IcodeLocals {                                                                                  \
        PC, RECORD, ICODE_BP, from ? from->pos : s.jumped_from,                                          \
            static_cast<std::size_t>(top - s.stack_words.data()),                                  \
            static_cast<std::size_t>(ICODE_FLOOR - s.stack_words.data()),                          \
            static_cast<std::size_t>(ICODE_FRAME - s.frame_rows.data()),                           \
            static_cast<std::uint64_t>(budget_steps - left)                                        \
    }
#define ICODE_LEAVE(EVENT) \
    return leave(s, ICODE_LOCALS(ICODE_PC, static_cast<std::int32_t>(in - records)), change, EVENT)
#define ICODE_FAIL(STATUS, MESSAGE)                                                   \
    do { /* the locals go back first: none is needed after a call */                  \
        ICODE_DEFER;                                                                  \
        const std::int32_t at_ = ICODE_PC;                                            \
        ICODE_REFUND;                                                                 \
        store(s, ICODE_LOCALS(at_, static_cast<std::int32_t>(in - records)));         \
        fail(p, s, STATUS, at_, MESSAGE);                                             \
        trim(change);                                                                 \
        return Event::error;                                                          \
    } while (false)
// The words of the running function's part of the stack, and the check
// that it has N (at the pace of one from the depths, which needs no
// pointer to compare).
#define ICODE_HEIGHT \
    (one ? ICODE_DEPTH_OF(top) - s.base : static_cast<std::size_t>(top - floor_))
#define ICODE_NEED(N)                                                                                   \
    if (one ? ((N) == 1 ? ICODE_DEPTH_OF(top) <= s.base : ICODE_DEPTH_OF(top) < s.base + (N))            \
            : ((N) == 1 ? top <= floor_ : top < floor_ + (N))) [[unlikely]]                             \
    ICODE_FAIL(status_stack_empty, "pop from an empty stack")
#define ICODE_CHECK_ADDRESS(A)                                                   \
    if ((A) >= static_cast<std::uint32_t>(base::memory_words)) [[unlikely]]     \
    ICODE_FAIL(status_bad_address, address_message(static_cast<std::int32_t>(A)))
#define ICODE_PUSH(V)                                                     \
    do {                                                                  \
        const std::int32_t v_ = (V);                                      \
        *top++ = v_;                                                      \
        if constexpr (Trace) *change += format("push %d ", v_);           \
    } while (false)
#define ICODE_ROOM                                                                     \
    do {                                                                               \
        if constexpr (one) {                                                           \
            /* the next run makes its room when it starts */                          \
        } else if (top > limit) [[unlikely]] {                                         \
            const auto used = static_cast<std::size_t>(top - s.stack_words.data());    \
            const auto below = static_cast<std::size_t>(floor_ - s.stack_words.data()); \
            std::int32_t* words = grow(s, used, room);                                 \
            top = words + used;                                                        \
            floor_ = words + below;                                                    \
            limit = words + (s.stack_words.size() - room);                             \
        }                                                                              \
    } while (false)
#define ICODE_NEXT                                          \
    do {                                                    \
        if constexpr (one) {                                \
            return leave_one(s, in, static_cast<std::int32_t>(in - records), top, top0, depth0); \
        } else if constexpr (Go == Pace::counted) {         \
            if (--left < 0) [[unlikely]] goto spent;        \
            goto* labels[static_cast<int>(in->op)];         \
        } else {                                            \
            left -= in->run;                                \
            if (left < 0) [[unlikely]] goto count;          \
            goto* in->go;                                   \
        }                                                   \
    } while (false)
#define ICODE_STEP_ON                                    \
    do {                                                 \
        ++in;                                            \
        if constexpr (one)                               \
            return leave_one(s, in, at_record + 1, top, top0, depth0); \
        else if constexpr (Go != Pace::runs)             \
            ICODE_NEXT;                                  \
        else                                             \
            goto* in->go; /* counted */                  \
    } while (false)
// At the pace of one, before an instruction that pushes changes anything:
// a word free for the push, else the instruction is deferred.
#define ICODE_WORD_FREE                                                            \
    do {                                                                           \
        if constexpr (one)                                                         \
            if (top >= s.stack_words.data() + s.stack_words.size()) [[unlikely]]   \
                return interpret<false, Pace::runs>(p, state, 1, nullptr, nullptr); \
    } while (false)
#define ICODE_REFUND /* the rest of the run, counted but not executed */ \
    do {                                                                  \
        if constexpr (Go == Pace::runs) left += in->run - 1;              \
    } while (false)
#define ICODE_JUMP                                                                  \
    do {                                                                            \
        if constexpr (Trace) *change += format("-> %d ", in->a);                    \
        ICODE_FROM(in);                                                             \
        if constexpr (one) /* at its target, whose record's index the record keeps */ \
            return leave_one(s, moved(in, in->link), in->back, top, top0, depth0);  \
        in = moved(in, in->link);                                                   \
        ICODE_ROOM;                                                                 \
    } while (false)
// The operations whose one body serves several records, then the body of
// each operation after its label.
//
// A Call: the arguments stored into the frame (all at once when they are
// all there and all go into memory, else one by one until a check fails),
// then a frame row, the callee's part of the stack, rads and control at the
// callee. ONE: the callee has one parameter (known at load, so that the
// arguments' store is a single word). At the pace of one, a call that
// needs more frame rows or stores its arguments one by one is deferred.
#define ICODE_CALL(PUSHES, ONE)                                                                        \
    do {                                                                                               \
        ICODE_HAND_ON;                                                                                 \
        if constexpr (one)                                                                             \
            if (s.frame_count >= s.frame_rows.size()) [[unlikely]]                                     \
                return interpret<false, Pace::runs>(p, state, 1, nullptr, nullptr);                    \
        const std::int32_t pv = (ONE) ? 1 : in->a; /* 0 to 65535 */                                    \
        if (!Trace && ICODE_HEIGHT >= static_cast<std::size_t>(pv) &&                                  \
            static_cast<std::uint32_t>(ICODE_BP) <= in->bp_most) {                                           \
            top -= pv;                                                                                 \
            std::int32_t* const args = ICODE_MEMORY + ICODE_BP + 1;                                                   \
            if (pv == 1)                                                                               \
                args[0] = top[0];                                                                      \
            else                                                                                       \
                for (std::int32_t j = 0; j < pv; ++j) args[j] = top[j];                                \
            s.stats.stores += static_cast<std::uint32_t>(pv);                                          \
        } else {                                                                                       \
            ICODE_DEFER;                                                                               \
            for (std::int32_t j = pv; j >= 1; --j) {                                                   \
                ICODE_NEED(1);                                                                         \
                const auto a = static_cast<std::uint32_t>(add_wrapped(ICODE_BP, j));                         \
                const std::int32_t v = *--top;                                                         \
                ICODE_CHECK_ADDRESS(a);                                                                \
                ++s.stats.stores;                                                                      \
                ICODE_MEMORY[a] = v;                                                                            \
                if constexpr (Trace) trace_store(change, static_cast<std::int32_t>(a), v);             \
            }                                                                                          \
        }                                                                                              \
        if constexpr (!one) /* at the pace of one there is a row free */                             \
            if (frame_ == frames_end) [[unlikely]] {                                                   \
                const auto used = static_cast<std::size_t>(frame_ - s.frame_rows.data());              \
                s.frame_rows.resize(std::max<std::size_t>(16, 2 * s.frame_rows.size()));               \
                frame_ = s.frame_rows.data() + used;                                                   \
                frames_end = s.frame_rows.data() + s.frame_rows.size();                                \
            }                                                                                          \
        const std::size_t caller_floor = ICODE_FLOOR_INDEX;                                            \
        ICODE_SET_FLOOR(top);                                                                          \
        ICODE_PUSH_FRAME((IcodeFrame{caller_floor, in->callee, PUSHES, in->back}));                    \
        ++s.stats.calls; /* apart from the stores' count: two adds, not one of a vector */            \
        s.rads = in->rads; /* the position after the Call */                                           \
        if constexpr (Trace) *change += format("rads=%d -> %d ", s.rads, in->callee);                  \
        if constexpr (one) /* at the callee's Func, whose record a call always has */                \
            return leave_landed(s, in->callee, ICODE_RECORD_AT[in->callee], ICODE_DEPTH_OF(top));      \
        in = moved(in, in->link);                                                                      \
        ICODE_ROOM;                                                                                    \
        ICODE_NEXT;                                                                                    \
    } while (false)
// A return: Ret1 pops retv; where the function keeps its return position
// in its frame, rads is read back; bp goes down by the frame, the part of
// the stack is dropped and the caller's comes back, with retv pushed when
// the call pushes it. A return to the position after its Call goes on at
// the record after it; any other position is looked up. At the pace of
// one, a return without a call is deferred before anything changes.
#define ICODE_RETURN(VALUE, SAVE)                                                                      \
    do {                                                                                               \
        ICODE_HAND_ON;                                                                                 \
        if constexpr (one) /* no call to return from, or rows missing */                             \
            if (s.frame_count - 1 >= s.frame_rows.size()) [[unlikely]]                                 \
                return interpret<false, Pace::runs>(p, state, 1, nullptr, nullptr);                    \
        if constexpr (!VALUE) ICODE_WORD_FREE; /* for the word it may push (a Ret1 pushes one it pops) */ \
        std::int32_t value;                                                                            \
        if constexpr (VALUE) {                                                                         \
            ICODE_NEED(1);                                                                             \
            value = *--top;                                                                            \
            s.retv = value;                                                                            \
            if constexpr (Trace) *change += format("retv=%d ", s.retv);                                \
        } else {                                                                                       \
            value = s.retv;                                                                            \
        }                                                                                              \
        std::int32_t to;                                                                               \
        if constexpr (SAVE) {                                                                          \
            ICODE_CHECK_ADDRESS(static_cast<std::uint32_t>(ICODE_BP));                                       \
            ++s.stats.loads;                                                                           \
            to = ICODE_MEMORY[ICODE_BP];                                                                              \
            s.rads = to;                                                                               \
            if constexpr (Trace) *change += format("rads=%d ", s.rads);                                \
        } else {                                                                                       \
            to = s.rads;                                                                               \
        }                                                                                              \
        /* At the pace of one bp is stored apart from rads (which the compiler would pair in one */   \
        /* vector store), and the last jump early, which frees the record's register. */              \
        const std::int32_t down = sub_wrapped(ICODE_BP, in->a);                                        \
        if constexpr (!one) ICODE_BP = down;                                                           \
        if constexpr (Trace) *change += format("bp=%d -> %d ", down, s.rads);                          \
        if constexpr (!one) /* at the pace of one there is a row */                                    \
            if (ICODE_FRAME == s.frame_rows.data()) [[unlikely]]                                       \
                ICODE_FAIL(status_bad_jump, "return without a call");                                  \
        if constexpr (one) ICODE_FROM(in); /* nothing fails after this */                              \
        const IcodeFrame& row = ICODE_POP_FRAME;                                                       \
        [[maybe_unused]] const std::size_t below = ICODE_FLOOR_INDEX; /* where the value goes */      \
        top = ICODE_FLOOR;                                                                             \
        ICODE_SET_FLOOR_INDEX(row.saved_base);                                                         \
        if constexpr (Trace) {                                                                         \
            if (row.pushes) ICODE_PUSH(value);                                                         \
        } else {                                                                                       \
            *top = value; /* in the room */                                                            \
            top += row.pushes;                                                                         \
        }                                                                                              \
        if constexpr (one) ICODE_BP = down;                                                            \
        const auto back = static_cast<std::uint32_t>(row.back);                                        \
        if constexpr (!one) ICODE_FROM(in);                                                            \
        if ((one ? is_record(p, back) : back < record_count_) && records[back].pos == to) [[likely]] { \
            if constexpr (one) return leave_landed(s, to, static_cast<std::int32_t>(back), below + row.pushes); \
            in = records + back; /* back after the Call */                                             \
        } else {                                                                                       \
            if constexpr (one) return land_elsewhere(p, s, to, below + row.pushes);                    \
            if (static_cast<std::uint32_t>(to) >= ICODE_POSITIONS || ICODE_RECORD_AT[to] < 0) /* the next step reports it */ \
                return leave(s, ICODE_LOCALS(to, -1), change, Event::none);                            \
            in = records + ICODE_RECORD_AT[to];                                                        \
        }                                                                                              \
        ICODE_ROOM;                                                                                    \
        ICODE_NEXT;                                                                                    \
    } while (false)
// Rval, Rvalg, Fetch: the word at an address pushed.
#define ICODE_LOAD(ADDRESS)                                             \
    do {                                                                \
        const auto a_ = static_cast<std::uint32_t>(ADDRESS);            \
        ICODE_CHECK_ADDRESS(a_);                                        \
        ++s.stats.loads;                                                \
        ICODE_PUSH(ICODE_MEMORY[a_]);                                            \
        ICODE_STEP_ON;                                                  \
    } while (false)
// A Func: bp up by the frame; where the function calls others, rads kept
// in the word at bp.
#define ICODE_FUNC(SAVE)                                                          \
    do {                                                                          \
        const std::int32_t up_ = add_wrapped(ICODE_BP, in->a);                    \
        if constexpr (SAVE) /* at the pace of one, bp unchanged when it fails */  \
            if (static_cast<std::uint32_t>(up_) >= static_cast<std::uint32_t>(base::memory_words)) [[unlikely]] { \
                ICODE_DEFER;                                                      \
                ICODE_BP = up_;                                                   \
                if constexpr (Trace) *change += format("bp=%d ", up_);            \
                ICODE_FAIL(status_bad_address, address_message(up_));            \
            }                                                                     \
        ICODE_BP = up_;                                                           \
        if constexpr (Trace) *change += format("bp=%d ", up_);                    \
        if constexpr (SAVE) {                                                     \
            ++s.stats.stores;                                                     \
            ICODE_MEMORY[up_] = s.rads;                                                    \
            if constexpr (Trace) trace_store(change, up_, s.rads);                \
        }                                                                         \
        ICODE_STEP_ON;                                                            \
    } while (false)
// An operator in its two forms: on the two top words; and with the Lit
// before it, on the top word and the Lit's operand, without the push and
// the pop between (only through the records' code addresses, so never when
// counting one by one). With nothing on the stack for the operator, the
// fused form runs the Lit alone, and the operator then reports it.
#define ICODE_OPERATOR(NAME)                                                 \
    NAME: {                                                                  \
        ICODE_NEED(2);                                                       \
        const std::int32_t y = *--top;                                       \
        top[-1] = operate<IcodeOp::NAME>(top[-1], y);                        \
        if constexpr (Trace) *change += format("push %d ", top[-1]);         \
        ICODE_STEP_ON;                                                       \
    }                                                                        \
    lit_##NAME: __attribute__((unused)); /* never at the pace of one */      \
    { /* which goes by IcodeOp */                                            \
        if (one || top <= ICODE_FLOOR) goto lit;                             \
        top[-1] = operate<IcodeOp::NAME>(top[-1], in->a);                    \
        in += 2;                                                             \
        if constexpr (!one) goto* in->go;                                    \
    }

    if (s.record < 0) {  // the position, as a return left it: the record of the instruction there
        if constexpr (alone) return interpret<false, Pace::one>(p, state, 1, nullptr, nullptr);
        const std::int32_t pc = s.pc;
        if (pc < 1 || static_cast<std::uint32_t>(pc) >= ICODE_POSITIONS || ICODE_RECORD_AT[pc] < 0) {
            ICODE_DEFER;
            fail_nowhere(p, s);
            return Event::error;
        }
        in = records + ICODE_RECORD_AT[pc];
        at_record = ICODE_RECORD_AT[pc];
    }
#define ICODE_CASE(NAME) \
    case IcodeOp::NAME: goto NAME;
    if constexpr (alone) {
        switch (static_cast<IcodeOp>(Only)) {
            ICODE_EVERY_OPERATION(ICODE_CASE)
        }
        __builtin_unreachable();  // Only is one of them
    }
#undef ICODE_CASE
    if constexpr (one && !alone) goto* labels[static_cast<int>(in->op)];
    ICODE_NEXT;

count:
    __attribute__((unused));
    // Fewer steps are left than the run has: the rest one by one.
    left += in->run;
    if constexpr (Go == Pace::runs) {
        if (left == 0 && budget != 0) ICODE_LEAVE(Event::none);
        store(s, ICODE_LOCALS(ICODE_PC, static_cast<std::int32_t>(in - records)));
        return interpret<false, Pace::counted>(p, &s, static_cast<std::uint64_t>(left), change, nullptr);
    }
spent:
    __attribute__((unused));
    // A spent budget ends the run of steps, unless nothing ran yet and
    // control stands where no instruction is.
    left = 0;
    if (budget != 0) ICODE_LEAVE(Event::none);
    if (in->op == IcodeOp::nowhere) goto nowhere;
    if (in->op == IcodeOp::fell_off) goto fell_off;
    ICODE_LEAVE(Event::none);

lit:
    ICODE_WORD_FREE;
    ICODE_PUSH(in->a);
    ICODE_STEP_ON;
lval:
    ICODE_WORD_FREE;
    ICODE_PUSH(sub_wrapped(ICODE_BP, in->a));
    ICODE_STEP_ON;
lvalg:
    ICODE_WORD_FREE;
    ICODE_PUSH(base::globals_start + in->a);
    ICODE_STEP_ON;
rval:
    ICODE_WORD_FREE;
    ICODE_LOAD(sub_wrapped(ICODE_BP, in->a));
rvalg:
    ICODE_WORD_FREE;
    ICODE_LOAD(base::globals_start + in->a);
fetch:
    ICODE_NEED(1);
    --top;
    ICODE_LOAD(top[0]);
set: {
    ICODE_NEED(2);
    const std::int32_t y = top[-1];
    const auto x = static_cast<std::uint32_t>(top[-2]);
    top -= 2;
    ICODE_CHECK_ADDRESS(x);
    ++s.stats.stores;
    ICODE_MEMORY[x] = y;
    if constexpr (Trace) trace_store(change, static_cast<std::int32_t>(x), y);
    top = ICODE_FLOOR;
    ICODE_STEP_ON;
}
jmp:
    ICODE_JUMP;
    ICODE_NEXT;
jz:
    ICODE_NEED(1);
    if (*--top == 0) {
        ICODE_REFUND;
        ICODE_JUMP;
        ICODE_NEXT;
    }
    if constexpr (Trace) *change += "no jump ";
    ICODE_STEP_ON;
call:
    ICODE_CALL(false, false);
call_value:
    ICODE_CALL(true, false);
call_one:
    ICODE_CALL(false, true);
call_one_value:
    ICODE_CALL(true, true);
call_undefined:
    ICODE_FAIL(status_undefined, "call of a function that is never defined");
call_nowhere:
    ICODE_FAIL(status_bad_jump, format("position %d holds no Func", operand(p, ICODE_PC, 0)));
func:
    ICODE_FUNC(false);
func_save:
    ICODE_FUNC(true);
undef:  // the compiler writes no code for it either
    ICODE_STEP_ON;
ret1:
    ICODE_RETURN(true, false);
ret1_save:
    ICODE_RETURN(true, true);
ret0:
    ICODE_RETURN(false, false);
ret0_save:
    ICODE_RETURN(false, true);
stop:
    if constexpr (Trace) *change += "stop ";
    s.end = Event::stop;
    s.status = status_stopped;
    ICODE_LEAVE(Event::stop);
div: {
    ICODE_NEED(2);
    const std::int32_t y = top[-1], x = top[-2];
    top -= 2;
    if (y == 0) ICODE_FAIL(status_division_by_zero, "division by zero");
    ICODE_PUSH(operate<IcodeOp::div>(x, y));
    ICODE_STEP_ON;
}
minus:
    ICODE_NEED(1);
    top[-1] = compute<AluOp::sub>(0, top[-1]);
    if constexpr (Trace) *change += format("push %d ", top[-1]);
    ICODE_STEP_ON;
not_:
    ICODE_NEED(1);
    top[-1] = compute<AluOp::xor_>(top[-1], -1);  // the complement
    if constexpr (Trace) *change += format("push %d ", top[-1]);
    ICODE_STEP_ON;
    ICODE_OPERATORS(ICODE_OPERATOR)
print:
printch: {
    ICODE_DEFER;
    ICODE_NEED(1);
    const std::int32_t x = *--top;
    const bool number = in->op == IcodeOp::print;
    ICODE_REFUND;
    ++in;
    store(s, ICODE_LOCALS(ICODE_PC, static_cast<std::int32_t>(in - records)));
    if (number)
        s.output += std::to_string(x);
    else
        s.output += static_cast<char>(static_cast<std::uint8_t>(x & 0xFF));
    if constexpr (Trace) *change += "out " + quoted(s.output.substr(out_from)) + ' ';
    trim(change);
    return Event::output;
}
nowhere:
    ICODE_DEFER;
    if (budget != 0) ++left;  // nothing was executed
    leave(s, ICODE_LOCALS(ICODE_PC, static_cast<std::int32_t>(in - records)), change, Event::none);
    fail_nowhere(p, s);
    return Event::error;
fell_off:
    ICODE_DEFER;
    if (budget != 0) ++left;
    leave(s, ICODE_LOCALS(p.code_top, static_cast<std::int32_t>(in - records)), change, Event::none);
    fail(p, s, status_bad_jump, p.last_start, "the program runs past its last instruction without a stop");
    return Event::error;
#undef ICODE_PC
#undef ICODE_RECORD_AT
#undef ICODE_POSITIONS
#undef ICODE_BP
#undef ICODE_MEMORY
#undef ICODE_FLOOR
#undef ICODE_SET_FLOOR
#undef ICODE_DEPTH_OF
#undef ICODE_FLOOR_INDEX
#undef ICODE_SET_FLOOR_INDEX
#undef ICODE_FRAME
#undef ICODE_PUSH_FRAME
#undef ICODE_POP_FRAME
#undef ICODE_FROM
#undef ICODE_LOCALS
#undef ICODE_LEAVE
#undef ICODE_FAIL
#undef ICODE_DEFER
#undef ICODE_HAND_ON
#undef ICODE_HEIGHT
#undef ICODE_NEED
#undef ICODE_CHECK_ADDRESS
#undef ICODE_PUSH
#undef ICODE_ROOM
#undef ICODE_NEXT
#undef ICODE_STEP_ON
#undef ICODE_REFUND
#undef ICODE_WORD_FREE
#undef ICODE_JUMP
#undef ICODE_OPERATOR
#undef ICODE_LOAD
#undef ICODE_FUNC
#undef ICODE_CALL
#undef ICODE_RETURN
}

template <bool Trace>
Event IcodeMachine::execute(const IcodeProgram& p, IcodeState& s, std::uint64_t budget, std::string* change) {
    return interpret<Trace, Trace ? Pace::counted : Pace::runs>(p, &s, budget, change, nullptr);
}

namespace {

// The single step of one operation: its body alone, a call or a return at
// the pace of its own.
template <int Op>
Event step_op(const IcodeProgram& p, IcodeState& s) {
    constexpr auto op = static_cast<IcodeOp>(Op);
    constexpr Pace pace = is_call(op) || is_return(op) ? Pace::one_call : Pace::one;
    return interpret<false, pace, Op>(p, &s, 1, nullptr, nullptr);
}

// Control where the state's record does not say: looked up first.
Event step_looked_up(const IcodeProgram& p, IcodeState& s) {
    return interpret<false, Pace::one>(p, &s, 1, nullptr, nullptr);
}

template <std::size_t... Op>
constexpr std::array<IcodeMachine::StepOne, sizeof...(Op)> step_ops(std::index_sequence<Op...>) {
    return {&step_op<static_cast<int>(Op)>...};
}

// Per operation, in IcodeOp order: its single step.
constexpr std::array<IcodeMachine::StepOne, static_cast<std::size_t>(IcodeOp::call_one_value) + 1> step_table =
    step_ops(std::make_index_sequence<static_cast<std::size_t>(IcodeOp::call_one_value) + 1>());

}  // namespace

IcodeMachine::StepOne IcodeMachine::step_entry(const IcodeProgram& p, std::size_t pc) {
    if (pc >= p.record_at.size() || p.record_at[pc] < 0) return step_looked_up;
    return step_table[static_cast<std::size_t>(p.records[static_cast<std::size_t>(p.record_at[pc])].op)];
}

Event IcodeMachine::step_one(const IcodeProgram& p, IcodeState& s) {
    if (s.record < 0) [[unlikely]] return step_looked_up(p, s);
    return step_table[static_cast<std::size_t>(p.records[static_cast<std::size_t>(s.record)].op)](p, s);
}

template Event IcodeMachine::execute<true>(const IcodeProgram&, IcodeState&, std::uint64_t, std::string*);
template Event IcodeMachine::execute<false>(const IcodeProgram&, IcodeState&, std::uint64_t, std::string*);

void IcodeMachine::fail_step_limit(const IcodeProgram& p, IcodeState& s) {
    fail(p, s, status_step_limit, s.pc,
         format("step limit reached: %llu instructions executed without a stop",
                static_cast<unsigned long long>(s.steps)));
}

void IcodeMachine::Tracer::write(std::FILE* trace, const IcodeProgram& p, std::int32_t at, const std::string& change) {
    const std::uint8_t op = p.code[static_cast<std::size_t>(at)];
    std::string ins = opcode_name(op);
    for (int k = 0; k < operand_count(op); ++k) ins += format(" %d", operand(p, at, k));
    std::fprintf(trace, "%6d  %-16s %s\n", at, ins.c_str(), change.c_str());
}

Event step_icode(const IcodeProgram& program, IcodeState& state, std::uint64_t step_limit, std::string* change) {
    if (change) return advance<IcodeMachine, true>(program, state, step_limit, 1, change);
    return step_machine<IcodeMachine>(program, state, step_limit);
}

void run_icode(const IcodeProgram& program, IcodeState& state, const RunOptions& options, RunResult& result) {
    run_loop<IcodeMachine>(program, state, options, result);
}

RunResult run_icode_bytes(std::span<const std::uint8_t> bytes, std::string_view name, const RunOptions& options) {
    RunResult result;
    IcodeProgram program;
    if (!load_icode(bytes, name, program, result)) return result;
    IcodeState state;
    run_icode(program, state, options, result);
    return result;
}

#undef ICODE_OPERATORS
#undef ICODE_EVERY_OPERATION

}  // namespace machines
