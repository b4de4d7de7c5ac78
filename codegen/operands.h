// The code generator's compile-time operand stack and its counting
// register allocator. Pushing an operand writes no code; the load is
// written when an operation pops the operand and needs it in a register.
#pragma once

#include <array>
#include <cstdint>

#include "base/observer.h"
#include "base/output.h"
#include "base/report.h"
#include "codegen/problems.h"

namespace compiler {

constexpr std::int32_t Reg = 32;  // operand kind: a value already in a register
constexpr int operand_capacity = 100;
constexpr int last_register = 28;  // r1 .. r28 are handed out: the last is also retv

struct Operand {
    std::int32_t kind;   // Lit .. Rvalg, or Reg
    std::int32_t value;  // constant, frame offset, data address or register
};

class Operands {
public:
    Operands(base::Writer& out, base::Report& report, Problems& problems)
        : out_(out), report_(report), problems_(problems) {}
    Operands(const Operands&) = delete;
    Operands& operator=(const Operands&) = delete;

    void push_operand(std::int32_t kind, std::int32_t value);
    Operand pop_operand();
    void clear_operands() { top_ = 0; }
    int depth() const { return top_; }  // operands on the stack

    // The stack and the register counter into `s`, for an observer.
    void state(base::GeneratorState& s) const;

    void reset_registers() { reg_count_ = 0; }
    void begin_function_registers() {
        reg_count_ = 0;
        running_rmax_ = 0;
    }
    int alloc_register() {
        if (++reg_count_ > last_register) start_registers_again();
        if (reg_count_ > running_rmax_) running_rmax_ = reg_count_;
        return reg_count_;
    }
    void free_register() {
        if (reg_count_ > 0) --reg_count_;
    }
    int reg_count() const { return reg_count_; }        // registers 1 .. reg_count are in use
    int running_rmax() const { return running_rmax_; }  // highest register handed out in this function

    // Skip labels count on through the whole compile, the muted analysis
    // pass included: the written labels go on from where that pass ended.
    int next_skip_label() { return ++skip_counter_; }

    // Brings an operand into a register, writing its load if one is
    // needed; the literal 0 is register 0 (rz).
    int load_operand(const Operand& operand);

    // The result register of an operation on registers left and right.
    int choose_destination(int left, int right);

private:
    void start_registers_again();

    base::Writer& out_;
    base::Report& report_;
    Problems& problems_;
    std::array<Operand, operand_capacity + 1> entries_;  // 1 .. top_, each written before it is read
    int top_ = 0;
    int reg_count_ = 0;
    int running_rmax_ = 0;
    int skip_counter_ = 0;  // last skip label handed out
};

}  // namespace compiler
