// Operand stack and registers. Registers are handed out like a stack:
// those in use are always r1 .. reg_count, and freeing gives back the
// highest one.
#include "codegen/operands.h"

#include <cstdio>

#include "codegen/asm.h"
#include "codegen/passes.h"
#include "driver/diagnostics.h"
#include "driver/output.h"
#include "icode/opcodes.h"

OperandStack operand_stack;
int reg_count = 0;
int running_rmax = 0;
int skip_counter = 0;

constexpr char kStackOverflow[] = "ztack overflow\n";
constexpr char kStackUnderflow[] = "zstack underflow\n";
constexpr char kTooManyRegisters[] = "use too many registers\n";
constexpr char kUnknownOpcode[] = "ERR: unknown opcode\n";
constexpr char kLoadImmediate[] = "   ld   r%d #%d\n";
constexpr char kLocalAddress[] = "   sub  r%d bp #%d\n";
constexpr char kLoadLocal[] = "   ld   r%d @%d bp\n";
constexpr char kLoadAbsolute[] = "   ld   r%d %d\n";

void reset_operands() {
    operand_stack.top = 0;
    reg_count = 0;
    running_rmax = 0;
    skip_counter = 0;
}

void push_operand(std::int32_t kind, std::int32_t value, std::int32_t extra) {
    if (operand_stack.top == operand_capacity) {
        put<kStackOverflow>();
        note_problem(kStackOverflow);
        return;
    }
    operand_stack.entries[++operand_stack.top] = Operand{kind, value, extra};
}

Operand pop_operand() {
    if (operand_stack.top == 0) {
        put<kStackUnderflow>();
        note_problem(kStackUnderflow);
        return Operand{Lit, 0, 0};
    }
    return operand_stack.entries[operand_stack.top--];
}

void clear_operands() { operand_stack.top = 0; }

void reset_registers() { reg_count = 0; }

void begin_function_registers() {
    reg_count = 0;
    running_rmax = 0;
}

int alloc_register() {
    ++reg_count;
    if (reg_count > last_register) {
        print_message(kTooManyRegisters);
        note_problem(kTooManyRegisters);
        reg_count = 1;
    }
    if (reg_count > running_rmax) running_rmax = reg_count;
    return reg_count;
}

void free_register() {
    if (reg_count > 0) --reg_count;
}

int next_skip_label() { return ++skip_counter; }

int load_operand(const Operand& operand) {
    if (operand.kind == Lit && operand.value == 0) return REG_RZ;
    if (operand.kind == Reg) return operand.value;
    if (operand.kind < Lit || operand.kind > Rvalg) {
        put<kUnknownOpcode>();
        note_problem(kUnknownOpcode);
        return REG_RZ;
    }
    int r = alloc_register();
    switch (operand.kind) {
    case Lit: put<kLoadImmediate>(r, operand.value); break;
    case Lval: put<kLocalAddress>(r, operand.value); break;
    case Lvalg: put<kLoadImmediate>(r, GLOBAL_BASE + operand.value); break;
    case Rval: put<kLoadLocal>(r, -operand.value); break;
    default: put<kLoadAbsolute>(r, GLOBAL_BASE + operand.value); break;
    }
    return r;
}

int choose_destination(int left, int right) {
    if (left == 0 && right == 0) return alloc_register();
    if (left == 0) return right;
    if (right == 0) return left;
    return left < right ? left : right;
}
