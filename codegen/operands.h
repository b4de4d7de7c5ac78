// The code generator's compile-time operand stack and its counting
// register allocator. Pushing an operand writes no code; the load is
// written when an operation pops the operand and needs it in a register.
#pragma once

#include <array>
#include <cstdint>

constexpr std::int32_t Reg = 32;  // operand kind: a value already in a register
constexpr int operand_capacity = 100;
constexpr int last_register = 28;

struct Operand {
    std::int32_t kind;   // Lit .. Rvalg, or Reg
    std::int32_t value;  // constant, frame offset, data address or register
    std::int32_t extra;  // always 0
};

struct OperandStack {
    std::array<Operand, operand_capacity + 1> entries;  // 1 .. top
    int top;
};

extern OperandStack operand_stack;
extern int reg_count;     // registers 1 .. reg_count are in use
extern int running_rmax;  // highest register handed out in this function
extern int skip_counter;  // last skip label handed out

// Back to the state at start: empty stack, no register, no skip label.
void reset_operands();

void push_operand(std::int32_t kind, std::int32_t value, std::int32_t extra);
Operand pop_operand();
void clear_operands();
void reset_registers();
void begin_function_registers();
int alloc_register();
void free_register();
int next_skip_label();

// Brings an operand into a register, writing its load if one is needed;
// the literal 0 is register 0 (rz).
int load_operand(const Operand& operand);

// The result register of an operation on registers left and right.
int choose_destination(int left, int right);
