// The icode instruction set: 32 opcodes of a byte-coded stack machine.
// An instruction is its opcode byte followed by 0, 1 or 2 operands of two
// bytes each (high byte first); `size` is the whole length in bytes.
#pragma once

#include <array>
#include <cstdint>

namespace compiler {

enum Opcode : std::uint8_t {
    Lit, Lval, Lvalg, Rval, Rvalg, Fetch, Set, Index,
    Jmp, Jz, Call, Func, Undef, Ret0, Ret1, Stop,
    Add, Sub, Mul, Div, Minus, Not, And, Or,
    Lt, Le, Eq, Ne, Ge, Gt, Print, Printch,
};

constexpr int opcode_count = 32;

struct OpcodeInfo {
    Opcode op;         // kept so that the table can prove its own order
    const char* name;  // at most 7 characters ("Printch")
    int size;          // 1, 3 or 5 bytes
};

constexpr std::array<OpcodeInfo, opcode_count> opcode_table{{
    {Lit, "Lit", 3},     {Lval, "Lval", 3},   {Lvalg, "Lvalg", 3},     {Rval, "Rval", 3},
    {Rvalg, "Rvalg", 3}, {Fetch, "Fetch", 1}, {Set, "Set", 1},         {Index, "Index", 1},
    {Jmp, "Jmp", 3},     {Jz, "Jz", 3},       {Call, "Call", 3},       {Func, "Func", 5},
    {Undef, "Undef", 1}, {Ret0, "Ret0", 1},   {Ret1, "Ret1", 1},       {Stop, "Stop", 1},
    {Add, "Add", 1},     {Sub, "Sub", 1},     {Mul, "Mul", 1},         {Div, "Div", 1},
    {Minus, "Minus", 1}, {Not, "Not", 1},     {And, "And", 1},         {Or, "Or", 1},
    {Lt, "Lt", 1},       {Le, "Le", 1},       {Eq, "Eq", 1},           {Ne, "Ne", 1},
    {Ge, "Ge", 1},       {Gt, "Gt", 1},       {Print, "Print", 1},     {Printch, "Printch", 1},
}};

constexpr bool opcode_table_in_order() {
    for (int i = 0; i < opcode_count; ++i)
        if (opcode_table[i].op != i) return false;
    return true;
}
static_assert(opcode_table_in_order(), "opcode_table rows must stand in opcode order");

// The table spread over every byte value, so that reading an instruction's
// size or name is one load: a byte that is no opcode (32 and up) counts as
// a 1-byte instruction named "?".
struct ByteInfo {
    std::array<std::uint8_t, 256> size;
    std::array<const char*, 256> name;
};

constexpr ByteInfo make_byte_info() {
    ByteInfo info{};
    for (int b = 0; b < 256; ++b) {
        bool opcode = b < opcode_count;
        info.size[b] = static_cast<std::uint8_t>(opcode ? opcode_table[b].size : 1);
        info.name[b] = opcode ? opcode_table[b].name : "?";
    }
    return info;
}

constexpr ByteInfo byte_info = make_byte_info();

// Size of the instruction that starts with byte `op`.
constexpr int opcode_size(std::uint8_t op) { return byte_info.size[op]; }

// Name of opcode `op`, "?" for a byte that is no opcode.
constexpr const char* opcode_name(std::uint8_t op) { return byte_info.name[op]; }

// Number of two-byte operands of opcode `op`.
constexpr int operand_count(std::uint8_t op) { return (opcode_size(op) - 1) / 2; }

}  // namespace compiler

