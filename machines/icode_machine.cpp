// Loader and interpreter of icode object files.
//
// The loader checks the header, then walks the code from position 1 by the
// opcode sizes, marking where each instruction starts and building one row
// per Func with its pv, lv, retq (last return in code order is Ret1) and
// callq (the code holds a Call), as the code generator's first pass does.
//
// The interpreter follows the frame convention of the compiled code (see the
// header). Each call opens a new segment of the value stack: a function can
// pop only what it pushed itself, a Set drops what the function left below
// its two operands (values of calls made as statements, which the compiler's
// operand stack drops at the same place), and a return drops the rest of the
// segment and then pushes the result when the callee's retq is 1: the value
// of the last Ret1 executed anywhere, which the target still holds in retv.
#include "machines/icode_machine.h"

#include "icode/opcodes.h"

namespace machines {

namespace {

int word_at(std::span<const std::uint8_t> b, std::size_t offset) {
    return b[offset] * 256 + b[offset + 1];
}

}  // namespace

bool load_icode(std::span<const std::uint8_t> bytes, std::string_view name, IcodeProgram& program,
                RunResult& result) {
    program = IcodeProgram{};
    const std::string file(name);
    auto fail = [&](const std::string& message) {
        result.status = status_bad_object;
        result.error = format("%s: %s", file.c_str(), message.c_str());
        return false;
    };
    if (bytes.size() < OBJECT_HEADER_BYTES)
        return fail(format("%zu bytes are too few for an object file header (16 bytes)", bytes.size()));
    int magic = word_at(bytes, 0);
    if (magic != OBJECT_MAGIC)
        return fail(format("not an object file: it begins with 0x%04X, not 0x%04X", magic, OBJECT_MAGIC));
    int version = word_at(bytes, 2);
    if (version != OBJECT_VERSION)
        return fail(format("object file version %d, this machine runs version %d", version,
                           OBJECT_VERSION));
    int code_top = word_at(bytes, 4);
    if (code_top == 0) return fail("code top 0 in the header (code positions start at 1)");
    for (std::size_t offset = 8; offset < OBJECT_HEADER_BYTES; offset += 2)
        if (word_at(bytes, offset) != 0)
            return fail(format("reserved header word at offset %zu is %d, not 0", offset,
                               word_at(bytes, offset)));
    std::size_t expected = 15 + static_cast<std::size_t>(code_top);
    if (bytes.size() < expected)
        return fail(format("the file ends after %zu code bytes, its header announces %d",
                           bytes.size() - OBJECT_HEADER_BYTES, code_top - 1));
    if (bytes.size() > expected)
        return fail(format("%zu extra bytes after the %d code bytes its header announces",
                           bytes.size() - expected, code_top - 1));

    program.code_top = code_top;
    program.data_top = word_at(bytes, 6);
    program.code.assign(bytes.begin() + 15, bytes.end());  // code[p] = byte at offset 15 + p
    program.code[0] = 0;
    const auto top = static_cast<std::size_t>(code_top);
    program.starts.assign(top, 0);
    program.function_at.assign(top, 0);
    program.owner.assign(top, 0);
    program.functions.assign(1, IcodeFunction{});

    int row = 0;
    for (int p = 1; p < code_top;) {
        std::uint8_t op = program.code[static_cast<std::size_t>(p)];
        if (op >= opcode_count) return fail(format("position %d: byte %d is no opcode", p, op));
        int size = opcode_size(op);
        if (p + size > code_top)
            return fail(format("position %d: %s needs %d bytes, the code ends before", p,
                               opcode_name(op), size));
        const auto at = static_cast<std::size_t>(p);
        program.starts[at] = 1;
        switch (op) {
        case Func: {
            IcodeFunction f;
            f.loc = p;
            f.pv = program.code[at + 1] * 256 + program.code[at + 2];
            f.lv = program.code[at + 3] * 256 + program.code[at + 4];
            program.functions.push_back(f);
            row = static_cast<int>(program.functions.size()) - 1;
            program.function_at[at] = row;
            break;
        }
        case Call: program.functions[static_cast<std::size_t>(row)].callq = true; break;
        case Ret0:
        case Ret1:
            if (row == 0) return fail(format("position %d: %s outside any function", p, opcode_name(op)));
            program.functions[static_cast<std::size_t>(row)].retq = op == Ret1;
            break;
        default: break;
        }
        program.owner[at] = row;
        p += size;
    }
    return true;
}

namespace {

struct Frame {
    std::size_t saved_base;  // the caller's stack segment
    int callee;              // row of the called function
};

template <bool Trace>
void execute(const IcodeProgram& p, std::string_view name, const RunOptions& options, RunResult& r) {
    std::vector<std::int32_t> memory(MEMORY_WORDS, 0);
    std::vector<std::int32_t> stack;
    std::vector<Frame> frames;
    std::size_t base = 0;
    std::int32_t bp = BP_INIT, rads = 0, retv = 0;
    Output out(options.out, r.output);
    out.keep_echo = Trace;
    const std::string file(name);
    const std::uint64_t limit = options.step_limit;
    std::uint64_t steps = 0;
    int pc = 1;
    int last = 0;  // position of the instruction executed last
    std::string change;
    Flags flags;  // unused by icode; alu() wants somewhere to put them

    auto fail = [&](int status, int at, const std::string& message) {
        r.status = status;
        if (at > 0 && at < p.code_top)
            r.error = format("%s: position %d (%s): %s", file.c_str(), at,
                             opcode_name(p.code[static_cast<std::size_t>(at)]), message.c_str());
        else
            r.error = format("%s: position %d: %s", file.c_str(), at, message.c_str());
    };
    auto push = [&](std::int32_t v) {
        stack.push_back(v);
        if constexpr (Trace) change += format("push %d ", v);
    };
    auto pop = [&](std::int32_t& v) {
        if (stack.size() <= base) {
            fail(status_stack_empty, pc, "pop from an empty stack");
            return false;
        }
        v = stack.back();
        stack.pop_back();
        return true;
    };
    auto in_memory = [&](std::int64_t a) {
        if (a >= 0 && a < MEMORY_WORDS) return true;
        fail(status_bad_address, pc,
             format("address %lld is outside memory (0 to %d)", static_cast<long long>(a),
                    MEMORY_WORDS - 1));
        return false;
    };
    auto load = [&](std::int64_t a, std::int32_t& v) {
        if (!in_memory(a)) return false;
        ++r.stats.loads;
        v = memory[static_cast<std::size_t>(a)];
        return true;
    };
    auto store = [&](std::int64_t a, std::int32_t v) {
        if (!in_memory(a)) return false;
        ++r.stats.stores;
        memory[static_cast<std::size_t>(a)] = v;
        if constexpr (Trace) change += format("[%lld]=%d ", static_cast<long long>(a), v);
        return true;
    };

    for (;;) {
        if (pc < 1 || pc >= p.code_top || !p.starts[static_cast<std::size_t>(pc)]) {
            if (last == 0)
                fail(status_bad_jump, pc, "the code is empty");
            else if (pc == p.code_top && pc == last + opcode_size(p.code[static_cast<std::size_t>(last)]))
                fail(status_bad_jump, last, "the program runs past the end of its code without a Stop");
            else
                fail(status_bad_jump, last, format("continues at position %d, where no instruction starts", pc));
            break;
        }
        if (limit != 0 && steps == limit) {
            fail(status_step_limit, pc,
                 format("step limit reached: %llu instructions executed without a Stop",
                        static_cast<unsigned long long>(steps)));
            break;
        }
        ++steps;
        last = pc;
        const auto at = static_cast<std::size_t>(pc);
        const std::uint8_t op = p.code[at];
        const int size = opcode_size(op);
        const int a = size >= 3 ? p.code[at + 1] * 256 + p.code[at + 2] : 0;
        int next = pc + size;
        bool stopped = false;
        std::int32_t x = 0, y = 0;
        if constexpr (Trace) change.clear();

        switch (op) {
        case Lit: push(a); break;
        case Lval: push(wrap(std::int64_t{bp} - a)); break;
        case Lvalg: push(GLOBAL_BASE + a); break;
        case Rval:
            if (!load(wrap(std::int64_t{bp} - a), x)) goto done;
            push(x);
            break;
        case Rvalg:
            if (!load(GLOBAL_BASE + a, x)) goto done;
            push(x);
            break;
        case Fetch:
            if (!pop(x) || !load(x, y)) goto done;
            push(y);
            break;
        case Set:
            if (!pop(y) || !pop(x) || !store(x, y)) goto done;
            stack.resize(base);
            break;
        case Index:
            if (!pop(y) || !pop(x)) goto done;
            push(wrap(std::int64_t{x} + y));
            break;
        case Jmp:
            next = a;
            if constexpr (Trace) change += format("-> %d ", a);
            break;
        case Jz:
            if (!pop(x)) goto done;
            if (x == 0) {
                next = a;
                if constexpr (Trace) change += format("-> %d ", a);
            } else if constexpr (Trace) {
                change += "no jump ";
            }
            break;
        case Call: {
            if (a == 0) {
                fail(status_undefined, pc, "call of a function that is never defined");
                goto done;
            }
            if (a >= p.code_top || p.function_at[static_cast<std::size_t>(a)] == 0) {
                fail(status_bad_jump, pc, format("position %d holds no Func", a));
                goto done;
            }
            const int row = p.function_at[static_cast<std::size_t>(a)];
            const IcodeFunction& f = p.functions[static_cast<std::size_t>(row)];
            for (int j = f.pv; j >= 1; --j)
                if (!pop(x) || !store(wrap(std::int64_t{bp} + j), x)) goto done;
            ++r.stats.calls;
            frames.push_back(Frame{base, row});
            base = stack.size();
            rads = next;
            next = a;
            if constexpr (Trace) change += format("rads=%d -> %d ", rads, a);
            break;
        }
        case Func: {
            const IcodeFunction& f = p.functions[static_cast<std::size_t>(p.function_at[at])];
            bp = wrap(std::int64_t{bp} + f.pv + f.lv + 1);
            if constexpr (Trace) change += format("bp=%d ", bp);
            if (f.callq && !store(bp, rads)) goto done;
            break;
        }
        case Undef: break;  // the compiler writes no code for it either
        case Ret0:
        case Ret1: {
            const IcodeFunction& f = p.functions[static_cast<std::size_t>(p.owner[at])];
            if (op == Ret1) {
                if (!pop(x)) goto done;
                retv = x;
                if constexpr (Trace) change += format("retv=%d ", retv);
            }
            if (f.callq) {
                if (!load(bp, rads)) goto done;
                if constexpr (Trace) change += format("rads=%d ", rads);
            }
            bp = wrap(std::int64_t{bp} - (f.pv + f.lv + 1));
            if constexpr (Trace) change += format("bp=%d -> %d ", bp, rads);
            if (frames.empty()) {
                fail(status_bad_jump, pc, "return without a call");
                goto done;
            }
            stack.resize(base);
            base = frames.back().saved_base;
            if (p.functions[static_cast<std::size_t>(frames.back().callee)].retq) push(retv);
            frames.pop_back();
            next = rads;
            break;
        }
        case Stop:
            stopped = true;
            if constexpr (Trace) change += "stop ";
            break;
        case Add:
        case Sub:
        case Mul:
        case Div:
        case And:
        case Or: {
            if (!pop(y) || !pop(x)) goto done;
            if (op == Div && y == 0) {
                fail(status_division_by_zero, pc, "division by zero");
                goto done;
            }
            static constexpr AluOp alu_of[] = {AluOp::add, AluOp::sub,  AluOp::mul,
                                               AluOp::div, AluOp::and_, AluOp::or_};
            const int k = op == And ? 4 : op == Or ? 5 : op - Add;
            push(alu(alu_of[k], x, y, flags));
            break;
        }
        case Minus:
            if (!pop(x)) goto done;
            push(wrap(-std::int64_t{x}));
            break;
        case Not:
            if (!pop(x)) goto done;
            push(~x);
            break;
        case Lt:
        case Le:
        case Eq:
        case Ne:
        case Ge:
        case Gt: {
            if (!pop(y) || !pop(x)) goto done;
            bool holds = op == Lt   ? x < y
                         : op == Le ? x <= y
                         : op == Eq ? x == y
                         : op == Ne ? x != y
                         : op == Ge ? x >= y
                                    : x > y;
            push(holds ? 1 : 0);
            break;
        }
        case Print:
        case Printch:
            if (!pop(x)) goto done;
            out.echo.clear();
            if (op == Print)
                out.number(x);
            else
                out.character(static_cast<std::uint8_t>(x & 0xFF));
            if constexpr (Trace) change += "out " + quoted(out.echo) + ' ';
            break;
        default: break;  // the loader admits no other byte
        }
        if constexpr (Trace) {
            if (!change.empty()) change.pop_back();
            std::string ins = opcode_name(op);
            for (int k = 0; k < operand_count(op); ++k)
                ins += format(" %d", p.code[at + 1 + 2 * static_cast<std::size_t>(k)] * 256 +
                                         p.code[at + 2 + 2 * static_cast<std::size_t>(k)]);
            out.flush();
            std::fprintf(options.trace, "%6d  %-16s %s\n", pc, ins.c_str(), change.c_str());
        }
        if (stopped) {
            r.status = status_stopped;
            break;
        }
        pc = next;
    }
done:
    r.stats.instructions = steps;
    out.flush();
}

}  // namespace

void run_icode(const IcodeProgram& program, std::string_view name, const RunOptions& options,
               RunResult& result) {
    result.status = status_stopped;
    result.error.clear();
    result.stats = Stats{};
    if (options.trace)
        execute<true>(program, name, options, result);
    else
        execute<false>(program, name, options, result);
}

RunResult run_icode_bytes(std::span<const std::uint8_t> bytes, std::string_view name,
                          const RunOptions& options) {
    RunResult result;
    IcodeProgram program;
    if (load_icode(bytes, name, program, result)) run_icode(program, name, options, result);
    return result;
}

}  // namespace machines
