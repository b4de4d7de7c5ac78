// The target machine's 32 registers: their numbers and the names the
// assembly gives five of them (the rest are r1 .. r27). The code generator
// writes these names into the assembly's symbol section, the simulator
// reads them back, and the page shows them; all take them from here.
#pragma once

#include <array>
#include <string>

namespace base {

constexpr int register_count = 32;

constexpr int reg_rz = 0;     // always reads 0; a write to it only sets the flags
constexpr int reg_retv = 28;  // a function's result
constexpr int reg_bp = 29;    // the frame pointer
constexpr int reg_rads = 30;  // the return address of jal
constexpr int reg_sp = 31;    // the top of the register-save stack

struct NamedRegister {
    const char* name;
    int number;
};

// In the order of the assembly's symbol section.
constexpr std::array<NamedRegister, 5> named_registers{{
    {"rz", reg_rz}, {"retv", reg_retv}, {"bp", reg_bp}, {"rads", reg_rads}, {"sp", reg_sp},
}};

// The name of register r: its own name, or "r" and its number.
inline std::string register_name(int r) {
    for (const NamedRegister& n : named_registers)
        if (n.number == r) return n.name;
    std::string name = "r";
    name += std::to_string(r);
    return name;
}

}  // namespace base
