// Code buffer: the 16-bit operand encoding (high byte first, parts cut to
// 8 bits, negative values folding into 0..65535), emitting with the line
// map, patching, decoding, the end of the buffer, and the conversion of a
// number literal into its operand.
#include <array>
#include <cstdint>

#include "fixture.h"

namespace {

using CodeTest = ModuleTest;

// read_back is high * 256 + low in each row, so a new row has to keep the three in step.
struct EncodingCase {
    int value;
    std::uint8_t high, low;
    int read_back;
};

// Non-negative rows split into value / 256 and value % 256, each cut to 8 bits: 70000 is 0x11170,
// so the high part 0x111 becomes 0x11, the low byte is 0x70, and 0x1170 reads back as 4464.
// Negative rows follow a division that rounds toward zero: -23 / 256 is 0, which gives the high
// byte 0x00, where an arithmetic shift would give 0xFF. For -300 the quotient is -1 (0xFF) and the
// remainder -44 (0xD4).
constexpr EncodingCase kEncodings[] = {
    {0, 0x00, 0x00, 0},
    {1, 0x00, 0x01, 1},
    {255, 0x00, 0xFF, 255},
    {256, 0x01, 0x00, 256},
    {0x2DEF, 0x2D, 0xEF, 0x2DEF},
    {65535, 0xFF, 0xFF, 65535},
    {65536, 0x00, 0x00, 0},            // above 65535: the low 16 bits
    {70000, 0x11, 0x70, 70000 - 65536},
    {0x12345678, 0x56, 0x78, 0x5678},
    {-1, 0x00, 0xFF, 255},             // -255..-1: bytes 0 and 256 + v
    {-23, 0x00, 0xE9, 233},            // the character 0xE9 taken as a signed byte
    {-128, 0x00, 0x80, 128},
    {-255, 0x00, 0x01, 1},
    {-256, 0xFF, 0x00, 0xFF00},        // never emitted, but fixed by the rule
    {-300, 0xFF, 0xD4, 0xFFD4},
};

TEST_F(CodeTest, OperandBytesAreHighPartThenLowPartEachCutTo8Bits) {
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.value);
        restart();
        // The fixed positions below count on this emit starting at 1, so a different start ends
        // the test here.
        ASSERT_EQ(code().emit_op1(Lit, c.value), 1);
        EXPECT_EQ(code().byte(1), Lit);
        EXPECT_EQ(code().byte(2), c.high);
        EXPECT_EQ(code().byte(3), c.low);
        EXPECT_EQ(code().operand(2), c.read_back);
        std::array<int, 3> list{-7, -7, -7};
        EXPECT_EQ(code().decode_operands(1, list), 1);
        EXPECT_EQ(list[1], c.read_back);

        // A patch writes the same two bytes as an emit.
        code().patch_operand(2, 0);
        // The patch to 0 just before wipes what the emit left in both bytes, so the checks below
        // see the result of this patch alone.
        code().patch_operand(2, c.value);
        EXPECT_EQ(code().byte(2), c.high);
        EXPECT_EQ(code().byte(3), c.low);
    }
}

// One Jz supplies the two operand bytes, and each pass overwrites them, so the buffer does not
// grow over the 65536 values. FAIL returns at the first mismatch instead of printing thousands.
TEST_F(CodeTest, EveryUnsignedValueReadsBackAndNegativeBytesReadAsTheirCode) {
    code().emit_op1(Jz, 0);
    for (int v = 0; v <= 65535; ++v) {
        code().patch_operand(2, v);
        if (code().operand(2) != v) FAIL() << "value " << v << " reads back as " << code().operand(2);
    }
    for (int v = -255; v <= -1; ++v) {
        code().patch_operand(2, v);
        if (code().operand(2) != v + 256) FAIL() << "value " << v << " reads back as " << code().operand(2);
    }
}

// Each emit returns the position of its opcode and moves the top past the operands, two bytes per
// operand: Call takes 1..3, Stop 4, Func 5..9 and Ret0 10, which leaves the top at 11. The line
// set last applies to later emits and leaves earlier bytes as they are.
TEST_F(CodeTest, EmitsAppendAtCodeTopAndStampEveryByteWithTheCurrentLine) {
    EXPECT_EQ(code().top(), 1);
    EXPECT_EQ(code().emit_op1(Call, 1), 1);
    EXPECT_EQ(code().emit_op(Stop), 4);
    EXPECT_EQ(code().top(), 5);
    code().set_line(3);
    EXPECT_EQ(code().emit_op2(Func, 2, 1), 5);
    code().set_line(4);
    EXPECT_EQ(code().emit_op(Ret0), 10);
    EXPECT_EQ(code().top(), 11);

    const std::uint8_t expected[] = {Call, 0, 1, Stop, Func, 0, 2, 0, 1, Ret0};
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(code().byte(p), expected[p - 1]) << "position " << p;
    const int lines_expected[] = {1, 1, 1, 1, 3, 3, 3, 3, 3, 4};
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(code().line_at(p), lines_expected[p - 1]) << "position " << p;
    EXPECT_EQ(code().byte(0), 0) << "position 0 is never written";
    EXPECT_EQ(code().last_opcode(), Ret0);
}

TEST_F(CodeTest, PatchKeepsTheLineMapAndTheLastOpcode) {
    code().set_line(2);
    code().emit_op2(Func, 1, 0);  // 1..5
    code().emit_op1(Jz, 0);       // 6..8
    code().set_line(9);
    code().emit_op(Ret1);         // 9
    code().set_line(12);
    code().patch_operand(7, 9);  // the Jz target
    code().patch_operand(4, 3);  // Func's second operand
    EXPECT_EQ(code().operand(7), 9);
    EXPECT_EQ(code().operand(4), 3);
    EXPECT_EQ(code().operand(2), 1) << "the first Func operand is untouched";
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(code().line_at(p), 2) << "position " << p;
    EXPECT_EQ(code().line_at(9), 9);
    EXPECT_EQ(code().last_opcode(), Ret1);
    EXPECT_EQ(code().top(), 10);
}

TEST_F(CodeTest, DecodeCountsOperandsByOpcodeSizeAndWritesNoMoreEntries) {
    struct Case {
        Opcode op;
        int count;
    };
    const Case cases[] = {{Add, 0}, {Stop, 0}, {Printch, 0}, {Jz, 1}, {Call, 1}, {Lit, 1}, {Func, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(opcode_name(c.op));
        restart();
        int q = 0;
        if (c.count == 0) q = code().emit_op(c.op);
        // 300 is 0x012C, so both operand bytes matter: read in the wrong order they would give
        // 0x2C01, or 11265.
        if (c.count == 1) q = code().emit_op1(c.op, 300);
        if (c.count == 2) q = code().emit_op2(c.op, 4, 7);
        std::array<int, 3> list{-7, -7, -7};
        EXPECT_EQ(code().decode_operands(q, list), c.count);
        EXPECT_EQ(list[0], -7) << "entry 0 is not used";
        if (c.count == 0) {
            EXPECT_EQ(list[1], -7);
        }
        if (c.count == 1) {
            EXPECT_EQ(list[1], 300);
        }
        if (c.count == 2) {
            EXPECT_EQ(list[1], 4) << "pv";
            EXPECT_EQ(list[2], 7) << "lv";
        }
        if (c.count < 2) {
            EXPECT_EQ(list[2], -7);
        }
    }
}

TEST_F(CodeTest, DecodeFindsTheOperandsOfAnInstructionInsideTheCode) {
    // Positions: Call 1..3, Stop 4, Func 5..9, Lit 10..12. Decoding takes the position of an
    // opcode, hence 5 and 10 below.
    code().emit_op1(Call, 1);
    code().emit_op(Stop);
    code().emit_op2(Func, 0, 2);
    code().emit_op1(Lit, -23);
    std::array<int, 3> list{};
    ASSERT_EQ(code().decode_operands(5, list), 2);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[2], 2);
    ASSERT_EQ(code().decode_operands(10, list), 1);
    EXPECT_EQ(list[1], 233);
}

// Instructions that end on or before position 65534 fit; the code top then
// is 65535, the largest value the object header's 16-bit word holds.
TEST_F(CodeTest, InstructionsUpToTheEndOfTheBufferFit) {
    struct Case {
        int at, size;
    };
    // In each case at + size is 65535, so the last byte lands on position 65534.
    for (const Case& c : {Case{65534, 1}, Case{65532, 3}, Case{65530, 5}}) {
        SCOPED_TRACE(c.size);
        restart();
        code().move_top(c.at);
        code().set_line(6);
        int p = c.size == 1 ? code().emit_op(Ret0) : c.size == 3 ? code().emit_op1(Lit, 0x1234) : code().emit_op2(Func, 1, 2);
        EXPECT_EQ(p, c.at);
        EXPECT_EQ(code().top(), 65535);
        EXPECT_EQ(code().line_at(65534), 6);
        std::array<int, 3> list{};
        EXPECT_EQ(code().decode_operands(c.at, list), (c.size - 1) / 2);
    }
}

TEST_F(CodeTest, AnEmitPastTheEndIsTheFatalErrorCodeBufferFull) {
    struct Case {
        int at, size;
    };
    // Here at + size is 65536 or more. The cases at 65532 and 65534 still have room for the
    // opcode, so they catch an emit that writes part of an instruction before it finds the end.
    for (const Case& c : {Case{65535, 1}, Case{65534, 3}, Case{65535, 3}, Case{65532, 5}, Case{65534, 5}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.at << " size " << c.size);
        restart();
        code().move_top(c.at);
        std::string printed = aborted_with([&] {
            if (c.size == 1) code().emit_op(Ret0);
            else if (c.size == 3) code().emit_op1(Jmp, 0xFFFF);
            else code().emit_op2(Func, 0xFFFF, 0xFFFF);
        });
        EXPECT_EQ(printed, "line 1 near '' : code buffer full\n");
        EXPECT_EQ(code().top(), c.at) << "nothing is appended";
        // A refused emit must leave the rest of the buffer and its line map at zero; the 0xFFFF
        // operands make a stray operand byte visible here.
        for (int p = c.at; p < base::code_capacity; ++p) {
            EXPECT_EQ(code().byte(p), 0) << "position " << p;
            EXPECT_EQ(code().line_at(p), 0) << "position " << p;
        }
        EXPECT_EQ(code().last_opcode(), -1);
    }
}

TEST_F(CodeTest, NumberLiteralsWrapModulo2To32AndTheirOperandKeepsTheLow16Bits) {
    struct Case {
        const char* digits;
        std::uint32_t value;
        int operand;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"007", 7, 7},
        {"65535", 65535, 65535},
        {"65536", 65536, 0},
        {"70000", 70000, 4464},
        {"2147483648", 2147483648u, 0},
        {"4294967295", 4294967295u, 65535},
        {"4294967296", 0, 0},
        {"4294967297", 1, 1},
        {"99999999999", 1215752191u, 59391},
        {"12345678901234567890", 3944680146u, 2770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        std::uint32_t value = decimal_value(c.digits);
        EXPECT_EQ(value, c.value);
        // The cast turns 4294967295 into -1, yet the operand must be 65535: emitted directly, -1
        // would read back as 255. data_operand therefore has to reduce the value to its low 16
        // bits before the emit, as with 99999999999, which wraps to 1215752191 and keeps 59391.
        int operand = data_operand(static_cast<std::int32_t>(value));
        EXPECT_EQ(operand, c.operand);
        restart();
        code().emit_op1(Lit, operand);
        EXPECT_EQ(code().operand(2), c.operand);
    }
}

}  // namespace
