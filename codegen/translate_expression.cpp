// Expression code. Each translation pops its operands, loads them into
// registers only now, writes its instructions and pushes its result as a
// register operand. A comparison directly followed by Jz becomes one
// compare-and-branch.
#include <array>
#include <cstdio>

#include "codegen/asm.h"
#include "codegen/operands.h"
#include "codegen/passes.h"
#include "codegen/translate.h"
#include "driver/output.h"
#include "icode/code.h"

constexpr char kUnknownOpcode[] = "ERR: unknown opcode\n";

constexpr char kAddImm[] = "   add  r%d r%d %s\n";
constexpr char kAddReg[] = "   add  r%d r%d r%d\n";
constexpr char kSubImm[] = "   sub  r%d r%d %s\n";
constexpr char kSubReg[] = "   sub  r%d r%d r%d\n";
constexpr char kMulImm[] = "   mul  r%d r%d %s\n";
constexpr char kMulReg[] = "   mul  r%d r%d r%d\n";
constexpr char kDivImm[] = "   div  r%d r%d %s\n";
constexpr char kDivReg[] = "   div  r%d r%d r%d\n";
constexpr char kAndImm[] = "   and  r%d r%d %s\n";
constexpr char kAndReg[] = "   and  r%d r%d r%d\n";
constexpr char kOrImm[] = "   or   r%d r%d %s\n";
constexpr char kOrReg[] = "   or   r%d r%d r%d\n";

constexpr char kFetch[] = "   ld   r%d @0 r%d\n";
constexpr char kMinus[] = "   sub  r%d rz r%d\n";
constexpr char kNot[] = "   xor  r%d r%d #-1\n";

constexpr char kStoreLocal[] = "   st   @%d bp r%d\n";
constexpr char kStoreGlobal[] = "   st   @%d rz r%d\n";
constexpr char kStoreIndirect[] = "   st   @0 r%d r%d\n";

constexpr char kCompare[] = "   sub  rz r%d %s\n";
constexpr char kLoadZero[] = "   ld   r%d #0\n";
constexpr char kLoadOne[] = "   ld   r%d #1\n";
constexpr char kSkipLabel[] = "skip_%d";
constexpr char kTargetLabel[] = "label_%d";
constexpr char kLabelDefinition[] = ":%s\n";
constexpr char kJoinedJz[] = "   ;; ---- Jz %d\n";

constexpr char kJumpGe[] = "   jmp  ge %s\n";
constexpr char kJumpGt[] = "   jmp  gt %s\n";
constexpr char kJumpNeq[] = "   jmp  neq %s\n";
constexpr char kJumpEq[] = "   jmp  eq %s\n";
constexpr char kJumpLt[] = "   jmp  lt %s\n";
constexpr char kJumpLe[] = "   jmp  le %s\n";

constexpr char kZeroText[] = "rz";
constexpr char kImmediateText[] = "#%d";
constexpr char kRegisterText[] = "r%d";

using Text = std::array<char, 24>;

static void unknown_opcode() {
    put<kUnknownOpcode>();
    note_problem(kUnknownOpcode);
}

// "op d l text": the right operand an immediate (or rz).
static void write_arith_immediate(int op, int d, int l, const char* text) {
    switch (op) {
    case Index: case Add: put<kAddImm>(d, l, text); break;
    case Sub: put<kSubImm>(d, l, text); break;
    case Mul: put<kMulImm>(d, l, text); break;
    case Div: put<kDivImm>(d, l, text); break;
    case And: put<kAndImm>(d, l, text); break;
    case Or: put<kOrImm>(d, l, text); break;
    default: unknown_opcode(); break;
    }
}

// "op d l r": both operands in registers.
static void write_arith_registers(int op, int d, int l, int r) {
    switch (op) {
    case Index: case Add: put<kAddReg>(d, l, r); break;
    case Sub: put<kSubReg>(d, l, r); break;
    case Mul: put<kMulReg>(d, l, r); break;
    case Div: put<kDivReg>(d, l, r); break;
    case And: put<kAndReg>(d, l, r); break;
    case Or: put<kOrReg>(d, l, r); break;
    default: unknown_opcode(); break;
    }
}

// "#v" for an immediate right operand; "rz" for 0 when `zero_as_rz`.
static Text immediate_text(int v, bool zero_as_rz) {
    Text text{};
    if (zero_as_rz && v == 0) format_text<kZeroText>(text.data(), text.size());
    else format_text<kImmediateText>(text.data(), text.size(), v);
    return text;
}

void translate_arith(int op) {
    Operand right = pop_operand();
    Operand left = pop_operand();
    int l = load_operand(left);
    int d = 0;
    if (right.kind == Lit) {
        d = l != 0 ? l : alloc_register();
        Text text = immediate_text(right.value, true);
        write_arith_immediate(op, d, l, text.data());
    } else {
        int r = load_operand(right);
        d = choose_destination(l, r);
        write_arith_registers(op, d, l, r);
        if (l != 0) free_register();
    }
    push_operand(Reg, d, 0);
}

void translate_unary(int op) {
    int s = load_operand(pop_operand());
    int d = s != 0 ? s : alloc_register();
    switch (op) {
    case Fetch: put<kFetch>(d, s); break;
    case Minus: put<kMinus>(d, s); break;
    case Not: put<kNot>(d, s); break;
    default: unknown_opcode(); break;
    }
    push_operand(Reg, d, 0);
}

void translate_set() {
    Operand value = pop_operand();
    Operand target = pop_operand();
    int v = load_operand(value);
    switch (target.kind) {
    case Lval: put<kStoreLocal>(-target.value, v); break;
    case Lvalg: put<kStoreGlobal>(GLOBAL_BASE + target.value, v); break;
    case Rval:
    case Rvalg: {
        int a = load_operand(target);
        put<kStoreIndirect>(a, v);
        break;
    }
    case Reg: put<kStoreIndirect>(target.value, v); break;
    default: unknown_opcode(); break;
    }
    reset_registers();
    clear_operands();
}

void write_inverse_jump(int op, const char* label) {
    switch (op) {
    case Lt: put<kJumpGe>(label); break;
    case Le: put<kJumpGt>(label); break;
    case Eq: put<kJumpNeq>(label); break;
    case Ne: put<kJumpEq>(label); break;
    case Ge: put<kJumpLt>(label); break;
    case Gt: put<kJumpLe>(label); break;
    default: unknown_opcode(); break;
    }
}

// The comparison joined with the Jz at `jz`: branch when it is false.
static void write_joined_branch(int op, int l, const Text& right, int jz) {
    put<kCompare>(l, right.data());
    int target = read_operand(jz + 1);
    Text label{};
    format_text<kTargetLabel>(label.data(), label.size(), target);
    write_inverse_jump(op, label.data());
    reset_registers();
    put<kJoinedJz>(target);
    write_line_comment(code_buffer.line_map[jz]);
    current_position += opcode_size(Jz);
}

// The comparison's value, 0 or 1, built in register d.
static void write_compare_value(int op, int l, const Text& right, int d) {
    put<kCompare>(l, right.data());
    put<kLoadZero>(d);
    Text label{};
    format_text<kSkipLabel>(label.data(), label.size(), next_skip_label());
    write_inverse_jump(op, label.data());
    put<kLoadOne>(d);
    put<kLabelDefinition>(label.data());
    push_operand(Reg, d, 0);
}

void translate_compare(int op) {
    Operand right = pop_operand();
    Operand left = pop_operand();
    int l = load_operand(left);
    bool immediate = right.kind == Lit;
    Text text{};
    int d = 0;
    if (immediate) {
        text = immediate_text(right.value, false);
        d = l != 0 ? l : alloc_register();
    } else {
        int r = load_operand(right);
        format_text<kRegisterText>(text.data(), text.size(), r);
        d = choose_destination(l, r);
    }
    int next = current_position + 1;
    if (next < code_top() && code_byte(next) == Jz) {
        write_joined_branch(op, l, text, next);
        return;
    }
    write_compare_value(op, l, text, d);
    if (!immediate && l != 0) free_register();
}
