// Expression code. Each translation pops its operands, loads them into
// registers only now, writes its instructions and pushes its result as a
// register operand. A comparison directly followed by Jz becomes one
// compare-and-branch.
#include <array>

#include "base/layout.h"
#include "base/problem_texts.h"
#include "codegen/asm.h"
#include "codegen/passes.h"

namespace compiler {

// Fills the templates below to turn arithmetic, unary, assignment and comparison codes into
// assembly text. Register number 0 is rz, so the code tests for it before it reuses or frees a
// register. Operands come off the stack right before left, and a pushed result waits there for the
// next translation to pop it. An assignment ends that chain: it pushes nothing and leaves no
// operand or register in use.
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
// Flips every bit, so this is no logical not: 0 becomes -1 and 1 becomes -2.
constexpr char kNot[] = "   xor  r%d r%d #-1\n";

constexpr char kStoreLocal[] = "   st   @%d bp r%d\n";
constexpr char kStoreGlobal[] = "   st   @%d rz r%d\n";
constexpr char kStoreIndirect[] = "   st   @0 r%d r%d\n";

// The difference goes to rz, so only the condition it sets is kept, for the jmp that follows.
constexpr char kCompare[] = "   sub  rz r%d %s\n";
constexpr char kLoadZero[] = "   ld   r%d #0\n";
constexpr char kLoadOne[] = "   ld   r%d #1\n";
// Label texts must fit a Text of 24 characters; the longest possible, "label_-2147483648", takes
// 17 and its terminator.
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

// Writes the problem into the assembly and also notes it for a collector, if there is one. It
// returns normally, so the callers still push their result and the operand stack keeps its depth.
void CodeGenerator::unknown_opcode() {
    out_.put<base::problem_unknown_opcode>();
    problems_.note(base::problem_unknown_opcode);
}

// "op d l text": the right operand an immediate (or rz).
void CodeGenerator::write_arith_immediate(int op, int d, int l, const char* text) {
    switch (op) {
    // Index is a plain add without scaling: left 100 and right 3 give 103.
    case Index: case Add: out_.put<kAddImm>(d, l, text); break;
    case Sub: out_.put<kSubImm>(d, l, text); break;
    case Mul: out_.put<kMulImm>(d, l, text); break;
    case Div: out_.put<kDivImm>(d, l, text); break;
    case And: out_.put<kAndImm>(d, l, text); break;
    case Or: out_.put<kOrImm>(d, l, text); break;
    default: unknown_opcode(); break;
    }
}

// "op d l r": both operands in registers.
void CodeGenerator::write_arith_registers(int op, int d, int l, int r) {
    switch (op) {
    case Index: case Add: out_.put<kAddReg>(d, l, r); break;
    case Sub: out_.put<kSubReg>(d, l, r); break;
    case Mul: out_.put<kMulReg>(d, l, r); break;
    case Div: out_.put<kDivReg>(d, l, r); break;
    case And: out_.put<kAndReg>(d, l, r); break;
    case Or: out_.put<kOrReg>(d, l, r); break;
    default: unknown_opcode(); break;
    }
}

// "#v" for an immediate right operand; "rz" for 0 when `zero_as_rz`.
static Text immediate_text(base::Writer& out, int v, bool zero_as_rz) {
    Text text{};
    if (zero_as_rz && v == 0) out.format_text<kZeroText>(text.data(), text.size());
    else out.format_text<kImmediateText>(text.data(), text.size(), v);
    return text;
}

// A literal right operand needs no register, so the result overwrites the left one: r1 + 5 becomes
// "add r1 r1 #5". With rz on the left, a register is allocated for the result instead.
void CodeGenerator::translate_arith(int op) {
    Operand right = operands_.pop_operand();
    Operand left = operands_.pop_operand();
    int l = operands_.load_operand(left);
    int d = 0;
    if (right.kind == Lit) {
        d = l != 0 ? l : operands_.alloc_register();
        Text text = immediate_text(out_, right.value, true);
        write_arith_immediate(op, d, l, text.data());
    } else {
        int r = operands_.load_operand(right);
        d = operands_.choose_destination(l, r);
        write_arith_registers(op, d, l, r);
        // Two operand registers shrink to one result. With rz on the left there is no second
        // register to give back.
        if (l != 0) operands_.free_register();
    }
    operands_.push_operand(Reg, d);
}

void CodeGenerator::translate_unary(int op) {
    int s = operands_.load_operand(operands_.pop_operand());
    // Works in place, except that a result cannot be kept in rz and then needs a register of its
    // own.
    int d = s != 0 ? s : operands_.alloc_register();
    switch (op) {
    case Fetch: out_.put<kFetch>(d, s); break;
    case Minus: out_.put<kMinus>(d, s); break;
    case Not: out_.put<kNot>(d, s); break;
    default: unknown_opcode(); break;
    }
    operands_.push_operand(Reg, d);
}

// The value was pushed after the target, so it is popped first. The kind of the target selects how
// the address is formed.
void CodeGenerator::translate_set() {
    Operand value = operands_.pop_operand();
    Operand target = operands_.pop_operand();
    int v = operands_.load_operand(value);
    switch (target.kind) {
    // Locals lie below bp, hence the sign change: a target value of 3 stores at "@-3 bp".
    case Lval: out_.put<kStoreLocal>(-target.value, v); break;
    // With rz as the base, the offset is the absolute data address.
    case Lvalg: out_.put<kStoreGlobal>(base::globals_start + target.value, v); break;
    case Rval:
    case Rvalg: {
        // Here the target's content is the address, so it is loaded into a register and the store
        // goes through that.
        int a = operands_.load_operand(target);
        out_.put<kStoreIndirect>(a, v);
        break;
    }
    // The register already holds a computed address.
    case Reg: out_.put<kStoreIndirect>(target.value, v); break;
    default: unknown_opcode(); break;
    }
    // Nothing outlives an assignment, so registers and operands are dropped wholesale instead of
    // one by one, even after an unknown target kind.
    operands_.reset_registers();
    operands_.clear_operands();
}

// Jumps when the comparison is false. For Lt with 5 and 3 the difference is 2, so "jmp ge" is
// taken.
void CodeGenerator::write_inverse_jump(int op, const char* label) {
    switch (op) {
    case Lt: out_.put<kJumpGe>(label); break;
    case Le: out_.put<kJumpGt>(label); break;
    case Eq: out_.put<kJumpNeq>(label); break;
    case Ne: out_.put<kJumpEq>(label); break;
    case Ge: out_.put<kJumpLt>(label); break;
    case Gt: out_.put<kJumpLe>(label); break;
    default: unknown_opcode(); break;
    }
}

// The comparison joined with the Jz at `jz`: branch when it is false.
void CodeGenerator::write_joined_branch(int op, int l, const char* right, int jz) {
    out_.put<kCompare>(l, right);
    // The target label number follows the opcode byte of the Jz.
    int target = code_.operand(jz + 1);
    Text label{};
    out_.format_text<kTargetLabel>(label.data(), label.size(), target);
    write_inverse_jump(op, label.data());
    // The branch has consumed the comparison and pushes no value, so all registers can be
    // released, including a destination that was chosen but not used.
    operands_.reset_registers();
    // The Jz gets no translation of its own, so its comment and source line are written here.
    out_.put<kJoinedJz>(target);
    write_line_comment(out_, source_, code_.line_at(jz));
}

// The comparison's value, 0 or 1, built in register d.
void CodeGenerator::write_compare_value(int op, int l, const char* right, int d) {
    // The compare must precede the load of 0, because d may be one of the operand registers. For 2
    // < 3 the "jmp ge" is not taken and d becomes 1; for 3 < 2 it skips that load and d stays 0.
    out_.put<kCompare>(l, right);
    out_.put<kLoadZero>(d);
    Text label{};
    out_.format_text<kSkipLabel>(label.data(), label.size(), operands_.next_skip_label());
    write_inverse_jump(op, label.data());
    out_.put<kLoadOne>(d);
    out_.put<kLabelDefinition>(label.data());
    operands_.push_operand(Reg, d);
}

// Returns the bytes of the Jz it took in: 0, or the Jz's size when the
// comparison is joined with the Jz that follows it.
int CodeGenerator::translate_compare(int op) {
    Operand right = operands_.pop_operand();
    Operand left = operands_.pop_operand();
    int l = operands_.load_operand(left);
    bool immediate = right.kind == Lit;
    Text text{};
    int d = 0;
    if (immediate) {
        // Zero stays "#0" here, unlike in arithmetic.
        text = immediate_text(out_, right.value, false);
        d = l != 0 ? l : operands_.alloc_register();
    } else {
        int r = operands_.load_operand(right);
        out_.format_text<kRegisterText>(text.data(), text.size(), r);
        d = operands_.choose_destination(l, r);
    }
    // A comparison is a single byte without operand, so the next instruction starts one further
    // on. The test against top keeps the read inside the code.
    int next = current_position_ + 1;
    if (next < code_.top() && code_.byte(next) == Jz) {
        write_joined_branch(op, l, text.data(), next);
        return opcode_size(Jz);
    }
    write_compare_value(op, l, text.data(), d);
    // Only the path that builds a value frees the second register; the joined branch has already
    // reset them all.
    if (!immediate && l != 0) operands_.free_register();
    return 0;
}

}  // namespace compiler
