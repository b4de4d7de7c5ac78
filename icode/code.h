// The code buffer: icode bytes at 1-based positions, a line map giving the
// source line of every byte, and the operations that append, patch and
// read instructions. Operands are 16-bit, high byte first. The line that
// emitted bytes are stamped with is set by whoever emits (the parser).
#pragma once

#include <array>
#include <cstdint>

#include "base/limits.h"
#include "base/observer.h"
#include "base/report.h"
#include "icode/opcodes.h"

namespace compiler {

static_assert(base::line_capacity <= 65535, "the code buffer keeps source lines in 16 bits");

// The two bytes of a 16-bit value v: high part v / 256, low part v % 256,
// each cut to its low 8 bits.
std::uint8_t operand_high(int v);
std::uint8_t operand_low(int v);

class CodeBuffer {
public:
    // A full buffer is reported at `place`.
    CodeBuffer(base::Report& report, const base::ErrorPlace& place) : report_(report), place_(place) {}
    CodeBuffer(const CodeBuffer&) = delete;
    CodeBuffer& operator=(const CodeBuffer&) = delete;

    // Who is told each instruction appended and each operand patched;
    // nullptr for nobody.
    void set_observer(base::CompileObserver* observer) { observer_ = observer; }

    int top() const { return top_; }  // next free position, from 1

    // The byte at position `p`, 0 outside the code written so far.
    std::uint8_t byte(int p) const { return p >= 0 && p < top_ ? code_[static_cast<std::size_t>(p)] : 0; }

    // The operand whose first byte is at `p`, 0 to 65535.
    int operand(int p) const { return byte(p) * 256 + byte(p + 1); }

    // The source line of the byte at `p`, 0 outside the code.
    int line_at(int p) const { return p >= 1 && p < top_ ? line_map_[static_cast<std::size_t>(p)] : 0; }

    // Opcode of the last instruction appended, -1 for none.
    int last_opcode() const { return last_opcode_; }

    // The code bytes, positions 1 .. top() - 1 at data() + 1 on.
    const std::uint8_t* data() const { return code_.data(); }

    // The source line stamped on every byte emitted from now on.
    void set_line(int line) { line_ = line; }

    // Append an instruction of 1, 3 or 5 bytes; each returns the position
    // of the instruction it wrote. Ends the compile with "code buffer full"
    // when the instruction does not fit.
    int emit_op(Opcode op) {
        int at = reserve(op, 1);
        if (observer_ != nullptr) [[unlikely]]
            tell_emit(at, 0);
        return at;
    }
    int emit_op1(Opcode op, int v);
    int emit_op2(Opcode op, int v, int w) {
        int at = reserve(op, 5);
        patch_operand(at + 1, v);
        patch_operand(at + 3, w);
        if (observer_ != nullptr) [[unlikely]]
            tell_emit(at, 2);
        return at;
    }

    // Overwrites the operand whose first byte is at `p`; the line map stays.
    void patch_operand(int p, int v);

    // patch_operand of an instruction written earlier, told to the observer.
    [[gnu::always_inline]] void patch(int p, int v, base::PatchReason why) {
        if (observer_ != nullptr) [[unlikely]]
            tell_patch(p, v, why);
        patch_operand(p, v);
    }

    // Stores the operands of the instruction at `q` into list[1], list[2]
    // and returns their number (0, 1 or 2).
    int decode_operands(int q, std::array<int, 3>& list) const;

    // Pretends that the code reaches `top` (tests of the buffer's end).
    void move_top(int top) { top_ = top; }

private:
    int reserve(Opcode op, int size);
    [[gnu::cold, gnu::noinline]] void tell_emit(int at, int count) const;
    [[gnu::cold, gnu::noinline]] void tell_patch(int p, int v, base::PatchReason why) const;

    base::Report& report_;
    const base::ErrorPlace& place_;
    // Written before they are read: positions from top_ on are never read.
    std::array<std::uint8_t, base::code_capacity> code_;
    std::array<std::uint16_t, base::code_capacity> line_map_;  // source lines, at most 10001, fit in 16 bits
    int top_ = 1;
    int last_opcode_ = -1;
    int line_ = 1;
    base::CompileObserver* observer_ = nullptr;
};

}  // namespace compiler
