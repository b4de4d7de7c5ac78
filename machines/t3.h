// The target-machine simulator: loads an assembly text as the compiler
// writes it (header, code lines, labels, comments, trailer) into a vector of
// decoded instructions, then runs them.
//
// Loading resolves every label it can; a jump to a label that no line defines
// is an error only when it is executed, so a program whose call of a never
// defined function is never reached still runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machines/machine.h"

namespace machines {

enum class T3Op : std::uint8_t { ld_imm, ld_mem, ld_abs, st, alu, jmp, jal, jr, print, printch, stop };

struct T3Instruction {
    T3Op op = T3Op::stop;
    AluOp alu = AluOp::add;  // T3Op::alu
    Cond cond = Cond::always;  // T3Op::jmp
    bool imm = false;        // T3Op::alu: the last operand is `value`, not register rb
    std::uint8_t rd = 0;     // destination: ld, alu, jal
    std::uint8_t ra = 0;     // first source: alu; base: ld_mem, st; jr; print, printch
    std::uint8_t rb = 0;     // second source: alu; stored register: st
    std::int32_t value = 0;  // immediate, displacement or absolute address
    std::int32_t target = -1;  // jmp, jal: instruction index; -1 when the label is undefined
    int line = 0;            // line of the file, from 1
};

struct T3Program {
    std::vector<T3Instruction> code;
    std::vector<std::string> text;   // per instruction: mnemonic and operands, single blanks
    std::vector<std::string> label;  // per instruction: the label a jmp or jal names
    int end_line = 0;                // line of the closing .e
};

// Reads `text`; on failure sets result.status and result.error and returns
// false. `name` is the file name that messages show.
bool load_t3(std::string_view text, std::string_view name, T3Program& program, RunResult& result);

// Runs a loaded program from its first instruction.
void run_t3(const T3Program& program, std::string_view name, const RunOptions& options,
            RunResult& result);

// Both in one.
RunResult run_t3_text(std::string_view text, std::string_view name, const RunOptions& options);

// "rz", "r1" ... "r27", "retv", "bp", "rads", "sp".
std::string register_name(int r);

}  // namespace machines
