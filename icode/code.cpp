// The code buffer and its operations. Emitting stamps the line map for
// every byte of the instruction, then writes opcode and operands.
#include "icode/code.h"

#include <algorithm>

#include "driver/diagnostics.h"

CodeBuffer code_buffer;
int code_line = 1;

void reset_code() {
    // Positions from code_top on were never written since the last reset
    // (at the start of the process code_top is 0 and the buffer all zero).
    int used = code_buffer.code_top;
    std::fill_n(code_buffer.code.begin(), used, std::uint8_t{0});
    std::fill_n(code_buffer.line_map.begin(), used, 0);
    code_buffer.code_top = 1;
    code_buffer.last_opcode = -1;
    code_line = 1;
}

std::uint8_t operand_high(int v) { return static_cast<std::uint8_t>((v / 256) & 0xFF); }

std::uint8_t operand_low(int v) { return static_cast<std::uint8_t>((v % 256) & 0xFF); }

// Reserves `size` bytes at code_top, stamped with the current line.
static int reserve(Opcode op, int size) {
    int at = code_buffer.code_top;
    if (at + size > code_top_limit) fatal_error("code buffer full");
    for (int p = at; p < at + size; ++p) code_buffer.line_map[p] = static_cast<std::uint16_t>(code_line);
    code_buffer.code[at] = op;
    code_buffer.code_top = at + size;
    code_buffer.last_opcode = op;
    return at;
}

int emit_op(Opcode op) { return reserve(op, 1); }

int emit_op1(Opcode op, int v) {
    int at = reserve(op, 3);
    patch_operand(at + 1, v);
    return at;
}

int emit_op2(Opcode op, int v, int w) {
    int at = reserve(op, 5);
    patch_operand(at + 1, v);
    patch_operand(at + 3, w);
    return at;
}

void patch_operand(int p, int v) {
    if (p < 1 || p + 1 >= code_capacity) return;
    code_buffer.code[p] = operand_high(v);
    code_buffer.code[p + 1] = operand_low(v);
}

int decode_operands(int q, std::array<int, 3>& list) {
    int size = opcode_size(code_byte(q));
    int count = 0;
    for (int j = q + 1; j < q + size; j += 2) list[++count] = read_operand(j);
    return count;
}
