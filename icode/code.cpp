// The code buffer's operations. Emitting stamps the line map for every
// byte of the instruction, then writes opcode and operands.
#include "icode/code.h"

namespace compiler {

std::uint8_t operand_high(int v) { return static_cast<std::uint8_t>((v / 256) & 0xFF); }

std::uint8_t operand_low(int v) { return static_cast<std::uint8_t>((v % 256) & 0xFF); }

// Reserves `size` bytes at the top, stamped with the current line.
int CodeBuffer::reserve(Opcode op, int size) {
    int at = top_;
    if (at + size > base::code_top_limit) report_.fail_at(place_, "code buffer full");
    for (int p = at; p < at + size; ++p) line_map_[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(line_);
    code_[static_cast<std::size_t>(at)] = op;
    top_ = at + size;
    last_opcode_ = op;
    return at;
}

// The instruction just written at `at`, with its `count` operands as
// they stand in the buffer.
void CodeBuffer::tell_emit(int at, int count) const {
    std::array<int, 2> operands{operand(at + 1), operand(at + 3)};
    observer_->emit(at, code_[static_cast<std::size_t>(at)], operands.data(), count, line_);
}

// The operand at `p` about to become `v`.
void CodeBuffer::tell_patch(int p, int v, base::PatchReason why) const { observer_->patch(p, operand(p), v, why); }

int CodeBuffer::emit_op1(Opcode op, int v) {
    int at = reserve(op, 3);
    patch_operand(at + 1, v);
    if (observer_ != nullptr) [[unlikely]]
        tell_emit(at, 1);
    return at;
}

void CodeBuffer::patch_operand(int p, int v) {
    if (p < 1 || p + 1 >= base::code_capacity) return;
    code_[static_cast<std::size_t>(p)] = operand_high(v);
    code_[static_cast<std::size_t>(p + 1)] = operand_low(v);
}

int CodeBuffer::decode_operands(int q, std::array<int, 3>& list) const {
    int size = opcode_size(byte(q));
    int count = 0;
    for (int j = q + 1; j < q + size; j += 2) list[static_cast<std::size_t>(++count)] = operand(j);
    return count;
}

}  // namespace compiler
