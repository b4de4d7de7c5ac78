// Loading a track: the machine's file from the session's input, and the
// tables of its pcs: the code position and source line of each (the target's
// from the .t3 line of each instruction, the icode machine's from its
// position; the start-up code has none), the rows a tick reads (the line,
// whether the instruction calls or returns, whether it may take a tick's
// short way), and the runs of instructions that
// may go to the machine as one batch (track.h).
#include "machines/track.h"

#include <algorithm>
#include <span>

#include "icode/opcodes.h"

namespace machines {

int source_line_of(const std::vector<int>& line_of_position, int position) {
    if (position <= STARTUP_END || static_cast<std::size_t>(position) >= line_of_position.size()) return 0;
    return line_of_position[static_cast<std::size_t>(position)];
}

namespace {

// A call, a stop and the end marker run alone; a jump or a return may
// end a run but not begin one that goes on past it.
bool alone(T3Op op) {
    return op == T3Op::jal || op == T3Op::stop || op == T3Op::past_end || op == T3Op::undefined_call;
}

bool ends_run(T3Op op) {
    switch (op) {
    case T3Op::jmp_always: case T3Op::jmp_eq: case T3Op::jmp_neq: case T3Op::jmp_lt:
    case T3Op::jmp_le: case T3Op::jmp_gt: case T3Op::jmp_ge: case T3Op::jr: case T3Op::undefined_jump:
        return true;
    default:
        return alone(op);
    }
}

void find_runs(Track<T3Machine>& t3) {
    const std::vector<T3Instruction>& code = t3.program.code;
    t3.pc_run.assign(code.size(), 1);
    for (std::size_t i = code.size(); i-- > 1;) {
        const std::size_t before = i - 1;
        if (ends_run(code[before].op) || alone(code[i].op) || t3.pc_line[i] != t3.pc_line[before]) continue;
        t3.pc_run[before] = std::min<std::uint32_t>(t3.pc_run[i], UINT32_MAX - 1) + 1;
    }
}

// Of an opcode byte: a call, a function's start, a stop, Undef or no
// opcode at all runs alone; a jump or a return may end a run.
bool alone(std::uint8_t op) {
    using enum compiler::Opcode;
    return op >= compiler::opcode_count || op == Call || op == Func || op == Stop || op == Undef;
}

bool ends_run(std::uint8_t op) {
    using enum compiler::Opcode;
    return alone(op) || op == Jmp || op == Jz || op == Ret0 || op == Ret1;
}

void find_runs(Track<IcodeMachine>& icode) {
    const IcodeProgram& program = icode.program;
    const std::size_t n = icode.pc_line.size();
    icode.pc_run.assign(n, 1);
    for (std::size_t p = n; p-- > 1;) {
        if (p >= program.code.size() || !program.starts_at(static_cast<int>(p))) continue;
        const std::uint8_t op = program.code[p];
        if (ends_run(op)) continue;
        const std::size_t next = p + static_cast<std::size_t>(compiler::opcode_size(op));
        if (next >= n || next >= program.code.size() || !program.starts_at(static_cast<int>(next))) continue;
        if (alone(program.code[next]) || icode.pc_line[next] != icode.pc_line[p]) continue;
        icode.pc_run[p] = std::min<std::uint32_t>(icode.pc_run[next], UINT32_MAX - 1) + 1;
    }
}

// The rows the ticks read: each pc's line, whether it calls or returns, and
// the way its tick may go (`full_way`: it prints, or it is a call that
// fails wherever it is executed).
template <class M>
PcRow<M> row_of(typename M::StepOne step, PcKind kind, bool full_way, int line) {
    if (full_way) return {step, line, kind, TickWay::full};
    if (kind == PcKind::plain && line != 0) return {step, line, kind, TickWay::line_and_step};
    return {step, line, kind, TickWay::framed};
}

void find_rows(Track<T3Machine>& t3) {
    const std::vector<T3Instruction>& code = t3.program.code;
    t3.pc_rows.assign(code.size(), PcRow<T3Machine>{});
    t3.pc_calls.assign(code.size(), CallRow{});
    for (std::size_t pc = 0; pc < code.size(); ++pc) {
        const T3Op op = code[pc].op;
        const PcKind kind = op == T3Op::jal ? PcKind::call : op == T3Op::jr ? PcKind::ret : PcKind::plain;
        const bool prints = op == T3Op::print || op == T3Op::printch;
        t3.pc_rows[pc] = row_of<T3Machine>(T3Machine::step_entry(t3.program, pc), kind, prints, t3.pc_line[pc]);
        if (kind == PcKind::call)  // a jal's label is resolved at load
            t3.pc_calls[pc] = {static_cast<std::int32_t>(code[pc].target), static_cast<std::int32_t>(pc + 1)};
    }
    t3.pc_row_count = t3.pc_rows.size();
}

// The record of the icode instruction at position p, which starts there.
const IcodeInstruction& record_of(const IcodeProgram& program, std::size_t p) {
    return program.records[static_cast<std::size_t>(program.record_at[p])];
}


void find_rows(Track<IcodeMachine>& icode) {
    using enum compiler::Opcode;
    const IcodeProgram& program = icode.program;
    const std::size_t n = icode.pc_line.size();
    icode.pc_rows.assign(n, PcRow<IcodeMachine>{});
    icode.pc_calls.assign(n, CallRow{});
    for (std::size_t p = 0; p < n; ++p) {
        PcKind kind = PcKind::plain;
        if (p < program.code.size() && program.starts_at(static_cast<int>(p))) {
            const std::uint8_t op = program.code[p];
            if (op == Call) kind = PcKind::call;
            if (op == Ret0 || op == Ret1) kind = PcKind::ret;
            const IcodeInstruction& r = record_of(program, p);
            const bool known_call = kind == PcKind::call && is_call(r.op);
            const bool full_way = op == Print || op == Printch || (kind == PcKind::call && !known_call);
            icode.pc_rows[p] = row_of<IcodeMachine>(IcodeMachine::step_entry(program, p), kind, full_way,
                                                     icode.pc_line[p]);
            if (known_call) icode.pc_calls[p] = {r.callee, r.rads};
        } else {
            icode.pc_rows[p] = {IcodeMachine::step_entry(program, p), icode.pc_line[p], PcKind::plain, TickWay::full};
        }
    }
    icode.pc_row_count = icode.pc_rows.size();
}

}  // namespace

void load_track(Track<T3Machine>& t3, const SessionInput& input) {
    if (!input.has_t3) return;
    t3.present = true;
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
        t3.pc_line[pc] = source_line_of(input.line_of_position, position);
    }
    find_runs(t3);
    find_rows(t3);
}

void load_track(Track<IcodeMachine>& icode, const SessionInput& input) {
    if (!input.has_object) return;
    icode.present = true;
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
        icode.pc_line[p] = source_line_of(input.line_of_position, static_cast<int>(p));
    }
    find_runs(icode);
    find_rows(icode);
}

}  // namespace machines
