// The code buffer: icode bytes at 1-based positions, a line map giving the
// source line of every byte, and the procedures that append, patch and
// read instructions. Operands are 16-bit, high byte first.
#pragma once

#include <array>
#include <cstdint>

#include "icode/opcodes.h"

constexpr int code_capacity = 65536;        // positions 0 .. 65535; 0 is never written
constexpr int code_top_limit = 65535;       // code_top stays a 16-bit value

struct CodeBuffer {
    std::array<std::uint8_t, code_capacity> code;
    std::array<std::uint16_t, code_capacity> line_map;  // source lines, at most 10001, fit in 16 bits
    int code_top;      // next free position, from 1
    int last_opcode;   // opcode of the last instruction appended, -1 for none
};

extern CodeBuffer code_buffer;
extern int code_line;  // source line stamped on every emitted byte

// Empties the buffer: code_top 1, code_line 1.
void reset_code();

inline int code_top() { return code_buffer.code_top; }

// The byte at position `p`, 0 outside the buffer.
inline std::uint8_t code_byte(int p) {
    return p >= 0 && p < code_capacity ? code_buffer.code[p] : 0;
}

// Append an instruction of 1, 3 or 5 bytes; each returns the position of
// the instruction it wrote. Ends the compile with "code buffer full" when
// the instruction does not fit.
int emit_op(Opcode op);
int emit_op1(Opcode op, int v);
int emit_op2(Opcode op, int v, int w);

// Overwrites the operand whose first byte is at `p`; the line map stays.
void patch_operand(int p, int v);

// The operand whose first byte is at `p`, 0 to 65535.
inline int read_operand(int p) { return code_byte(p) * 256 + code_byte(p + 1); }

// Stores the operands of the instruction at `q` into list[1], list[2] and
// returns their number (0, 1 or 2).
int decode_operands(int q, std::array<int, 3>& list);

// The two bytes of a 16-bit value v: high part v / 256, low part v % 256,
// each cut to its low 8 bits.
std::uint8_t operand_high(int v);
std::uint8_t operand_low(int v);
