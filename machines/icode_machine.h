// The icode machine: loads an object file (16-byte header, then the code
// bytes; the byte of code position p is at file offset 15 + p) and runs its
// stack code from position 1 on the same memory map as the target machine.
//
// Frames are laid out as the compiled code lays them out, so addresses of
// locals and globals are the same on both machines: a Call stores argument j
// at the caller's bp + j, a Func moves bp up by pv + lv + 1 and, in a function
// that calls others, keeps the return position in the word at bp; a local
// with frame offset f lives at bp - f. The machine keeps, besides its value
// stack, the three words the target keeps in registers: bp, the return
// position (rads) and the last returned value (retv).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machines/machine.h"

namespace machines {

constexpr int OBJECT_MAGIC = 0x2DEF;
constexpr int OBJECT_VERSION = 1;
constexpr int OBJECT_HEADER_BYTES = 16;

// One function of the code, found by a walk in code order as the code
// generator's first pass finds it.
struct IcodeFunction {
    int loc = 0;     // position of its Func
    int pv = 0;      // parameters
    int lv = 0;      // other locals
    bool retq = false;   // its last return instruction in code order is Ret1
    bool callq = false;  // its code holds a Call
};

struct IcodeProgram {
    std::vector<std::uint8_t> code;  // code[p] is the byte of position p; code[0] unused
    int code_top = 1;                // one more than the number of code bytes
    int data_top = 1;
    std::vector<std::uint8_t> starts;  // per position: 1 where an instruction starts
    std::vector<int> function_at;      // per position: the function row whose Func stands there, else 0
    std::vector<int> owner;            // per position: the row of the function the code belongs to (0: none)
    std::vector<IcodeFunction> functions;  // row 0 stands for the code before the first Func
};

// Checks the header and decodes the code; on failure sets result.status and
// result.error and returns false.
bool load_icode(std::span<const std::uint8_t> bytes, std::string_view name, IcodeProgram& program,
                RunResult& result);

void run_icode(const IcodeProgram& program, std::string_view name, const RunOptions& options,
               RunResult& result);

RunResult run_icode_bytes(std::span<const std::uint8_t> bytes, std::string_view name,
                          const RunOptions& options);

}  // namespace machines
