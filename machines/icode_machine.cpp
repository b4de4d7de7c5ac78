// Loader and interpreter of icode object files.
//
// The loader checks the header, then walks the code from position 1 by the
// opcode sizes, marking where each instruction starts and building one row
// per Func with its pv, lv, retq (last return in code order is Ret1) and
// callq (the code holds a Call), as the code generator's first pass does.
// A second walk decodes every instruction into its record: the operand
// read, the position that follows, the callee's row of a Call, the frame
// size of a Func or return. Positions where no instruction starts hold a
// record that reports so; the last instruction continues at a record of
// its own past them, which reports running past the end.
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

#include "icode/opcodes.h"

namespace machines {

namespace {

int word_at(std::span<const std::uint8_t> b, std::size_t offset) {
    return b[offset] * 256 + b[offset + 1];
}

// Checks the header words; an empty message when they are right.
std::string header_problem(std::span<const std::uint8_t> bytes) {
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

int operand(const IcodeProgram& p, int at, int k) {
    const auto i = static_cast<std::size_t>(at) + 1 + 2 * static_cast<std::size_t>(k);
    return p.code[i] * 256 + p.code[i + 1];
}

// The first walk: instruction starts, function rows, owners.
std::string walk_functions(IcodeProgram& p) {
    const auto top = static_cast<std::size_t>(p.code_top);
    p.owner.assign(top, 0);
    p.functions.assign(1, IcodeFunction{});
    p.records.assign(top + 1, IcodeInstruction{});  // every position: no instruction yet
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
        p.records[static_cast<std::size_t>(at)].op = IcodeOp::lit;  // marks a start until decoded
        p.last_start = at;
        at += size;
    }
    return "";
}

// The record of the instruction at `at`.
IcodeInstruction decode(const IcodeProgram& p, int at) {
    const std::uint8_t op = p.code[static_cast<std::size_t>(at)];
    IcodeInstruction r;
    r.a = operand_count(op) > 0 ? operand(p, at, 0) : 0;
    r.next = at + opcode_size(op);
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
                   p.records[static_cast<std::size_t>(r.a)].op == IcodeOp::nowhere) {
            r.op = IcodeOp::call_nowhere;
        } else {
            const auto callee = std::find_if(p.functions.begin(), p.functions.end(),
                                             [&](const IcodeFunction& f) { return f.loc == r.a; });
            r.row = static_cast<int>(callee - p.functions.begin());
            r.a = callee->pv;  // the arguments it pops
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

// The second walk: every instruction decoded, jump targets past the code
// given records, and the record that the last instruction runs into.
void decode_all(IcodeProgram& p) {
    std::size_t room = p.records.size();
    for (int at = 1; at < p.code_top; at += opcode_size(p.code[static_cast<std::size_t>(at)])) {
        const std::uint8_t op = p.code[static_cast<std::size_t>(at)];
        if (op == Jmp || op == Jz) room = std::max(room, static_cast<std::size_t>(operand(p, at, 0)) + 1);
    }
    std::vector<IcodeInstruction> records(room + 1, IcodeInstruction{});
    for (int at = 1; at < p.code_top; at += opcode_size(p.code[static_cast<std::size_t>(at)]))
        records[static_cast<std::size_t>(at)] = decode(p, at);
    records[room].op = IcodeOp::fell_off;
    if (p.last_start != 0) records[static_cast<std::size_t>(p.last_start)].next = static_cast<std::int32_t>(room);
    p.records = std::move(records);
}

}  // namespace

bool IcodeProgram::starts_at(int p) const {
    return p >= 1 && p < code_top && records[static_cast<std::size_t>(p)].op != IcodeOp::nowhere;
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
    const std::string header = header_problem(bytes);
    if (!header.empty()) return fail(header);
    program.code_top = word_at(bytes, 4);
    program.data_top = word_at(bytes, 6);
    program.code.assign(bytes.begin() + 15, bytes.end());  // code[p] = byte at offset 15 + p
    program.code[0] = 0;
    const std::string problem = walk_functions(program);
    if (!problem.empty()) return fail(problem);
    decode_all(program);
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

[[gnu::cold]] void fail_address(const IcodeProgram& p, IcodeState& s, std::int32_t at, std::int64_t a) {
    fail(p, s, status_bad_address, at,
         format("address %lld is outside memory (0 to %d)", static_cast<long long>(a), base::memory_words - 1));
}

// Control stands where no instruction starts.
[[gnu::cold]] void fail_nowhere(const IcodeProgram& p, IcodeState& s) {
    const std::int32_t last = s.jumped_from;
    if (last == 0)
        fail(p, s, status_bad_jump, s.pc, "the code is empty");
    else if (s.pc == p.code_top && s.pc == last + opcode_size(p.code[static_cast<std::size_t>(last)]))
        fail(p, s, status_bad_jump, last, "the program runs past the end of its code without a Stop");
    else
        fail(p, s, status_bad_jump, last, format("continues at position %d, where no instruction starts", s.pc));
}

inline bool in_memory(std::int64_t a) { return a >= 0 && a < base::memory_words; }

inline std::int32_t add_wrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub_wrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t mul_wrapped(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

// The interpreter: memory and frames are used in place; the position, the
// operand stack's top, the registers bp, rads, retv and the budget live in
// locals that go back into the state when the run of steps ends. Every
// instruction is one case that continues with the next or returns the
// event that ends the run of steps.
template <bool Trace>
Event IcodeMachine::execute(const IcodeProgram& p, IcodeState& s, std::uint64_t budget, std::string* change) {
    const IcodeInstruction* const records = p.records.data();
    const auto room = static_cast<std::uint32_t>(p.records.size() - 1);  // the fell_off record
    std::int32_t* const mem = s.memory.data();
    std::int32_t* stk = s.stack_words.data();
    std::size_t cap = s.stack_words.size();
    std::size_t depth = s.depth, floor = s.base;
    std::int32_t pc = s.pc, bp = s.bp, rads = s.rads, retv = s.retv, jumped_from = s.jumped_from;
    std::uint64_t left = budget;
    const std::size_t out_from = s.output.size();

    auto leave = [&](Event e) {
        s.pc = pc;
        s.bp = bp;
        s.rads = rads;
        s.retv = retv;
        s.jumped_from = jumped_from;
        s.depth = depth;
        s.base = floor;
        s.steps += budget - left;
        if constexpr (Trace)
            if (!change->empty() && change->back() == ' ') change->pop_back();
        return e;
    };
    auto failed = [&](int status, const std::string& message) {
        fail(p, s, status, pc, message);
        return leave(Event::error);
    };
    auto push = [&](std::int32_t v) {
        if (depth == cap) [[unlikely]] {
            s.stack_words.resize(cap * 2);
            stk = s.stack_words.data();
            cap = s.stack_words.size();
        }
        stk[depth++] = v;
        if constexpr (Trace) *change += format("push %d ", v);
    };
    auto has = [&](std::size_t n) { return depth - floor >= n; };
    auto store = [&](std::int64_t a, std::int32_t v) {
        ++s.stats.stores;
        mem[a] = v;
        if constexpr (Trace) *change += format("[%lld]=%d ", static_cast<long long>(a), v);
    };
    auto jump = [&](std::int32_t to) {
        jumped_from = pc;
        pc = to;
        if constexpr (Trace) *change += format("-> %d ", to);
    };

    if (s.outside) {  // a return went far past the code
        fail_nowhere(p, s);
        return leave(Event::error);
    }

#define ICODE_BINARY(NAME, EXPR)                                                   \
    case IcodeOp::NAME: {                                                          \
        if (!has(2)) return failed(status_stack_empty, "pop from an empty stack"); \
        const std::int32_t y = stk[depth - 1], x = stk[depth - 2];                 \
        depth -= 2;                                                                \
        push(EXPR);                                                                \
        pc = in.next;                                                              \
        break;                                                                     \
    }

    for (;;) {
        const IcodeInstruction& in = records[pc];
        // A spent budget ends the run of steps, unless nothing ran yet and
        // control stands where no instruction is.
        if (left == 0 && (budget != 0 || (in.op != IcodeOp::nowhere && in.op != IcodeOp::fell_off)))
            return leave(Event::none);
        --left;
        switch (in.op) {
        case IcodeOp::lit:
            push(in.a);
            pc = in.next;
            break;
        case IcodeOp::lval:
            push(sub_wrapped(bp, in.a));
            pc = in.next;
            break;
        case IcodeOp::lvalg:
            push(base::globals_start + in.a);
            pc = in.next;
            break;
        case IcodeOp::rval:
        case IcodeOp::rvalg: {
            const std::int64_t a = in.op == IcodeOp::rval ? sub_wrapped(bp, in.a) : base::globals_start + in.a;
            if (!in_memory(a)) {
                fail_address(p, s, pc, a);
                return leave(Event::error);
            }
            ++s.stats.loads;
            push(mem[a]);
            pc = in.next;
            break;
        }
        case IcodeOp::fetch: {
            if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
            const std::int64_t a = stk[--depth];
            if (!in_memory(a)) {
                fail_address(p, s, pc, a);
                return leave(Event::error);
            }
            ++s.stats.loads;
            push(mem[a]);
            pc = in.next;
            break;
        }
        case IcodeOp::set: {
            if (!has(2)) return failed(status_stack_empty, "pop from an empty stack");
            const std::int32_t y = stk[depth - 1];
            const std::int64_t x = stk[depth - 2];
            depth -= 2;
            if (!in_memory(x)) {
                fail_address(p, s, pc, x);
                return leave(Event::error);
            }
            store(x, y);
            depth = floor;
            pc = in.next;
            break;
        }
        ICODE_BINARY(index, add_wrapped(x, y))
        case IcodeOp::jmp: jump(in.a); break;
        case IcodeOp::jz: {
            if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
            if (stk[--depth] == 0) {
                jump(in.a);
            } else {
                if constexpr (Trace) *change += "no jump ";
                pc = in.next;
            }
            break;
        }
        case IcodeOp::call: {
            for (std::int32_t j = in.a; j >= 1; --j) {
                if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
                const std::int64_t a = add_wrapped(bp, j);
                const std::int32_t v = stk[--depth];
                if (!in_memory(a)) {
                    fail_address(p, s, pc, a);
                    return leave(Event::error);
                }
                store(a, v);
            }
            ++s.stats.calls;
            s.frames.push_back(IcodeFrame{floor, in.row});
            floor = depth;
            rads = in.next;
            pc = p.functions[static_cast<std::size_t>(in.row)].loc;
            if constexpr (Trace) *change += format("rads=%d -> %d ", rads, pc);
            break;
        }
        case IcodeOp::call_undefined: return failed(status_undefined, "call of a function that is never defined");
        case IcodeOp::call_nowhere:
            return failed(status_bad_jump, format("position %d holds no Func", operand(p, pc, 0)));
        case IcodeOp::func:
        case IcodeOp::func_save:
            bp = add_wrapped(bp, in.a);
            if constexpr (Trace) *change += format("bp=%d ", bp);
            if (in.op == IcodeOp::func_save) {
                if (!in_memory(bp)) {
                    fail_address(p, s, pc, bp);
                    return leave(Event::error);
                }
                store(bp, rads);
            }
            pc = in.next;
            break;
        case IcodeOp::undef: pc = in.next; break;  // the compiler writes no code for it either
        case IcodeOp::ret0:
        case IcodeOp::ret0_save:
        case IcodeOp::ret1:
        case IcodeOp::ret1_save: {
            if (in.op == IcodeOp::ret1 || in.op == IcodeOp::ret1_save) {
                if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
                retv = stk[--depth];
                if constexpr (Trace) *change += format("retv=%d ", retv);
            }
            if (in.op == IcodeOp::ret0_save || in.op == IcodeOp::ret1_save) {
                if (!in_memory(bp)) {
                    fail_address(p, s, pc, bp);
                    return leave(Event::error);
                }
                ++s.stats.loads;
                rads = mem[bp];
                if constexpr (Trace) *change += format("rads=%d ", rads);
            }
            bp = sub_wrapped(bp, in.a);
            if constexpr (Trace) *change += format("bp=%d -> %d ", bp, rads);
            if (s.frames.empty()) return failed(status_bad_jump, "return without a call");
            const IcodeFrame frame = s.frames.back();
            s.frames.pop_back();
            depth = floor;
            floor = frame.saved_base;
            if (p.functions[static_cast<std::size_t>(frame.callee)].retq) push(retv);
            jumped_from = pc;
            pc = rads;
            if (static_cast<std::uint32_t>(pc) >= room) {  // the next step reports it
                s.outside = true;
                return leave(Event::none);
            }
            break;
        }
        case IcodeOp::stop:
            if constexpr (Trace) *change += "stop ";
            s.end = Event::stop;
            s.status = status_stopped;
            return leave(Event::stop);
        ICODE_BINARY(add, add_wrapped(x, y))
        ICODE_BINARY(sub, sub_wrapped(x, y))
        ICODE_BINARY(mul, mul_wrapped(x, y))
        case IcodeOp::div: {
            if (!has(2)) return failed(status_stack_empty, "pop from an empty stack");
            const std::int32_t y = stk[depth - 1], x = stk[depth - 2];
            depth -= 2;
            if (y == 0) return failed(status_division_by_zero, "division by zero");
            push(wrap(std::int64_t{x} / y));
            pc = in.next;
            break;
        }
        case IcodeOp::minus:
        case IcodeOp::not_: {
            if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
            const std::int32_t x = stk[--depth];
            push(in.op == IcodeOp::minus ? sub_wrapped(0, x) : ~x);
            pc = in.next;
            break;
        }
        ICODE_BINARY(and_, x & y)
        ICODE_BINARY(or_, x | y)
        ICODE_BINARY(lt, x < y ? 1 : 0)
        ICODE_BINARY(le, x <= y ? 1 : 0)
        ICODE_BINARY(eq, x == y ? 1 : 0)
        ICODE_BINARY(ne, x != y ? 1 : 0)
        ICODE_BINARY(ge, x >= y ? 1 : 0)
        ICODE_BINARY(gt, x > y ? 1 : 0)
        case IcodeOp::print:
        case IcodeOp::printch: {
            if (!has(1)) return failed(status_stack_empty, "pop from an empty stack");
            const std::int32_t x = stk[--depth];
            if (in.op == IcodeOp::print)
                s.output += std::to_string(x);
            else
                s.output += static_cast<char>(static_cast<std::uint8_t>(x & 0xFF));
            if constexpr (Trace) *change += "out " + quoted(s.output.substr(out_from)) + ' ';
            pc = in.next;
            return leave(Event::output);
        }
        case IcodeOp::nowhere:
            ++left;  // nothing was executed
            leave(Event::none);
            fail_nowhere(p, s);
            return Event::error;
        case IcodeOp::fell_off:
            ++left;
            pc = p.code_top;
            leave(Event::none);
            fail(p, s, status_bad_jump, p.last_start, "the program runs past the end of its code without a Stop");
            return Event::error;
        }
    }
#undef ICODE_BINARY
}

template Event IcodeMachine::execute<true>(const IcodeProgram&, IcodeState&, std::uint64_t, std::string*);
template Event IcodeMachine::execute<false>(const IcodeProgram&, IcodeState&, std::uint64_t, std::string*);

void IcodeMachine::fail_step_limit(const IcodeProgram& p, IcodeState& s) {
    fail(p, s, status_step_limit, s.pc,
         format("step limit reached: %llu instructions executed without a Stop",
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
    return advance<IcodeMachine, false>(program, state, step_limit, 1, nullptr);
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

}  // namespace machines
