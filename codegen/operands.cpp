// Operand stack and registers. Registers are handed out like a stack:
// those in use are always r1 .. reg_count, and freeing gives back the
// highest one.
#include "codegen/operands.h"

#include "base/layout.h"
#include "base/problem_texts.h"
#include "base/registers.h"
#include "icode/opcodes.h"

namespace compiler {

// Keeps operands as kind and value pairs until an operation needs them, then writes the load that
// fits the kind. Loading takes a register from the counter in alloc_register, except for literal 0
// and for values already in one. Overflow, underflow and unknown kinds are both written to the
// output and noted in problems_, and translation goes on with a harmless substitute or without the
// operand.
constexpr char kLoadImmediate[] = "   ld   r%d #%d\n";
constexpr char kLocalAddress[] = "   sub  r%d bp #%d\n";
constexpr char kLoadLocal[] = "   ld   r%d @%d bp\n";
constexpr char kLoadAbsolute[] = "   ld   r%d %d\n";

void Operands::state(base::GeneratorState& s) const {
    s.registers = reg_count_;
    s.stack.clear();
    for (int i = 1; i <= top_; ++i) {
        const Operand& e = entries_[static_cast<std::size_t>(i)];
        s.stack.push_back(base::StackEntry{e.kind, e.value});
    }
}

void Operands::push_operand(std::int32_t kind, std::int32_t value) {
    if (top_ == operand_capacity) {
        out_.put<base::problem_stack_overflow>();
        problems_.note(base::problem_stack_overflow);
        return;
    }
    // The increment comes first, so entry 0 stays unused and the 100th operand lands in entry 100;
    // hence the array's extra element.
    entries_[static_cast<std::size_t>(++top_)] = Operand{kind, value};
}

Operand Operands::pop_operand() {
    if (top_ == 0) {
        out_.put<base::problem_stack_underflow>();
        problems_.note(base::problem_stack_underflow);
        return Operand{Lit, 0};
    }
    return entries_[static_cast<std::size_t>(top_--)];
}

// Past the last register the count starts again at r1; the message goes
// to standard output in both passes.
void Operands::start_registers_again() {
    report_.print(base::problem_too_many_registers);
    problems_.note(base::problem_too_many_registers);
    // alloc_register has already counted to 29 here; it returns the new value, r1.
    reg_count_ = 1;
}

int Operands::load_operand(const Operand& operand) {
    if (operand.kind == Lit && operand.value == 0) return base::reg_rz;
    if (operand.kind == Reg) return operand.value;
    // Checked before allocating, so an unknown kind uses up no register.
    if (operand.kind < Lit || operand.kind > Rvalg) {
        out_.put<base::problem_unknown_opcode>();
        problems_.note(base::problem_unknown_opcode);
        return base::reg_rz;
    }
    int r = alloc_register();
    switch (operand.kind) {
    case Lit: out_.put<kLoadImmediate>(r, operand.value); break;
    // Locals lie below bp. Offset 3 gives its address as bp minus 3, while the Rval load below
    // negates it to @-3.
    case Lval: out_.put<kLocalAddress>(r, operand.value); break;
    case Lvalg: out_.put<kLoadImmediate>(r, base::globals_start + operand.value); break;
    case Rval: out_.put<kLoadLocal>(r, -operand.value); break;
    default: out_.put<kLoadAbsolute>(r, base::globals_start + operand.value); break;
    }
    return r;
}

// Register 0 is rz and cannot take a result, so two zeros need a new register. Otherwise the lower
// one wins: 4 and 2 give 2, which stays in use when free_register gives back the highest.
int Operands::choose_destination(int left, int right) {
    if (left == 0 && right == 0) return alloc_register();
    if (left == 0) return right;
    if (right == 0) return left;
    return left < right ? left : right;
}

}  // namespace compiler
