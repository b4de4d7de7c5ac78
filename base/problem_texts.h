// The problems the code generator reports as it translates: three lines it
// writes into the assembly in place of code, one it prints, and the end of
// the comment it writes for an opcode it has no translation of. Each text
// is written byte for byte as it stands here, line end included; the
// simulator knows the first three when it refuses such an assembly text,
// and the page explains all of them.
#pragma once

#include <array>

namespace base {

inline constexpr char problem_stack_underflow[] = "zstack underflow\n";  // an operand is missing
inline constexpr char problem_stack_overflow[] = "ztack overflow\n";     // the operand stack is full
inline constexpr char problem_unknown_opcode[] = "ERR: unknown opcode\n";
inline constexpr char problem_too_many_registers[] = "use too many registers\n";
inline constexpr char problem_not_supported[] = " not support!\n";  // after " ;; " and the opcode's name

enum class ProblemPlace : unsigned char {
    assembly_line,     // a line of its own in the assembly
    printed,           // on standard output
    assembly_comment,  // the end of a comment line in the assembly
};

struct ProblemText {
    const char* name;
    const char* text;
    ProblemPlace place;
};

constexpr std::array<ProblemText, 5> problem_texts{{
    {"stack_underflow", problem_stack_underflow, ProblemPlace::assembly_line},
    {"stack_overflow", problem_stack_overflow, ProblemPlace::assembly_line},
    {"unknown_opcode", problem_unknown_opcode, ProblemPlace::assembly_line},
    {"too_many_registers", problem_too_many_registers, ProblemPlace::printed},
    {"not_supported", problem_not_supported, ProblemPlace::assembly_comment},
}};

}  // namespace base
