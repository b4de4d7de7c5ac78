// The start-up code every program begins with, before the code of its
// functions: a Call of main at the first code position, then a Stop that
// ends the program when main returns.
#pragma once

#include "icode/opcodes.h"

namespace compiler {

constexpr int startup_call_position = 1;
constexpr int startup_stop_position = startup_call_position + opcode_table[Call].size;  // 4
constexpr int startup_end = startup_stop_position + opcode_table[Stop].size;  // 5: the first function's Func

}  // namespace compiler
