// The code generator's operand stack and counting register allocator:
// which load each operand kind writes into the assembly file and which
// register it delivers, the result register of an operation on two
// registers, the 28-register limit (reported on standard output), and the
// 100-entry stack with its overflow and underflow lines in the assembly file.
#include <string>

#include "codegen/operands.h"
#include "fixture.h"
#include "icode/opcodes.h"

namespace {

using OperandTest = ModuleTest;

// The rows share one compilation, so their order matters: row n must get register n, and the
// running maximum climbs with the count. written() returns the whole file so far, hence the
// growing expected text.
TEST_F(OperandTest, EachKindIsLoadedIntoTheNextRegister) {
    struct Case {
        Operand operand;
        int reg;
        const char* text;
    };
    // Lval 3 subtracts 3 from bp to get an address, while Rval 3 loads through that address. Lvalg
    // and Rvalg add 2000 to their value, so 5 becomes 2005, with # to load the number itself and
    // without it to load from there. Literals are written as signed decimal numbers, uncut.
    const Case cases[] = {
        {{Lit, 7}, 1, "   ld   r1 #7\n"},
        {{Lval, 3}, 2, "   sub  r2 bp #3\n"},
        {{Rval, 3}, 3, "   ld   r3 @-3 bp\n"},
        {{Lvalg, 5}, 4, "   ld   r4 #2005\n"},
        {{Rvalg, 5}, 5, "   ld   r5 2005\n"},
        {{Lit, -5}, 6, "   ld   r6 #-5\n"},
        {{Lit, 65535}, 7, "   ld   r7 #65535\n"},
    };
    std::string expected;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(operands().load_operand(c.operand), c.reg);
        ++n;
        EXPECT_EQ(operands().reg_count(), n);
        EXPECT_EQ(operands().running_rmax(), n);
        expected += c.text;
        EXPECT_EQ(written(), expected);
    }
}

TEST_F(OperandTest, TheLiteralZeroAndARegisterNeedNoLoad) {
    // Two registers are taken first, so a needless allocation would show as a count of 3. The Lval
    // with value 0 at the end does get a load, into r3, the next free one.
    operands().alloc_register();
    operands().alloc_register();
    EXPECT_EQ(operands().load_operand(Operand{Lit, 0}), 0) << "rz";
    EXPECT_EQ(operands().load_operand(Operand{Reg, 4}), 4);
    EXPECT_EQ(operands().load_operand(Operand{Reg, 0}), 0);
    EXPECT_EQ(operands().reg_count(), 2);
    EXPECT_EQ(operands().running_rmax(), 2);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(operands().load_operand(Operand{Lval, 0}), 3) << "only the literal 0 is rz";
    EXPECT_EQ(written(), "   sub  r3 bp #0\n");
}

TEST_F(OperandTest, AKindWithoutARuleWritesUnknownOpcode) {
    // The compilation is restarted for each kind, as written() would otherwise return the earlier
    // error lines too. The register returned for such a kind is left open here.
    for (int kind : {5, 6, 31, 33, -1}) {
        SCOPED_TRACE(kind);
        restart();
        operands().load_operand(Operand{kind, 0});
        EXPECT_EQ(written(), "ERR: unknown opcode\n");
    }
}

TEST_F(OperandTest, ChooseDestinationTakesTheSmallerRegisterOrANewOne) {
    struct Case {
        int left, right, result;
    };
    // Register 0 is rz and is passed over when the other one is not 0; otherwise the smaller
    // number wins, as 2 does in (2, 5) and (5, 2). The pair (1, 28) works with five registers
    // handed out, as the choice compares numbers and does not look at the count.
    const Case cases[] = {{0, 3, 3}, {3, 0, 3}, {2, 5, 2}, {5, 2, 2}, {4, 4, 4}, {1, 28, 1}};
    for (int i = 0; i < 5; ++i) operands().alloc_register();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        EXPECT_EQ(operands().choose_destination(c.left, c.right), c.result);
        EXPECT_EQ(operands().reg_count(), 5) << "nothing handed out or freed";
    }
    EXPECT_EQ(operands().choose_destination(0, 0), 6) << "both rz: a new register";
    EXPECT_EQ(operands().reg_count(), 6);
    EXPECT_EQ(operands().running_rmax(), 6);
    EXPECT_EQ(written(), "");
}

TEST_F(OperandTest, TwentyEightRegistersThenTheCounterStartsAgain) {
    for (int r = 1; r <= 28; ++r) ASSERT_EQ(operands().alloc_register(), r);
    EXPECT_EQ(report().text(), "") << "register 28 is still allocatable";
    EXPECT_EQ(operands().running_rmax(), 28);

    // The 29th request adds the message and goes on: the counter starts again at 1, the next
    // request gives 2, and the maximum stays at 28, the highest count reached.
    EXPECT_EQ(operands().alloc_register(), 1);
    EXPECT_EQ(report().text(), "use too many registers\n");
    EXPECT_EQ(operands().reg_count(), 1);
    EXPECT_EQ(operands().running_rmax(), 28);
    EXPECT_EQ(operands().alloc_register(), 2);
    EXPECT_EQ(written(), "") << "the message goes to the printed messages only";
}

// The allocator is a counter, so free_register takes no register number and gives back the highest
// one; callers must free in the reverse order of allocation. Freeing at 0 changes nothing, which
// the first call and the last of the four at the end check.
TEST_F(OperandTest, FreeingGivesBackTheHighestRegisterButNeverGoesBelowZero) {
    operands().free_register();
    EXPECT_EQ(operands().reg_count(), 0);
    operands().alloc_register();
    operands().alloc_register();
    operands().alloc_register();
    operands().free_register();
    EXPECT_EQ(operands().reg_count(), 2);
    EXPECT_EQ(operands().alloc_register(), 3) << "the freed register comes back";
    operands().free_register();
    operands().free_register();
    operands().free_register();
    operands().free_register();
    EXPECT_EQ(operands().reg_count(), 0);
    EXPECT_EQ(operands().running_rmax(), 3);
}

// reset_registers clears the count but not the maximum, so after four registers and a reset a
// single allocation still leaves 4. begin_function_registers clears both, and the maximum then
// counts afresh from 1.
TEST_F(OperandTest, ResetKeepsTheRunningRmaxAndAFunctionStartClearsIt) {
    for (int i = 0; i < 4; ++i) operands().alloc_register();
    operands().reset_registers();
    EXPECT_EQ(operands().reg_count(), 0);
    EXPECT_EQ(operands().running_rmax(), 4);
    EXPECT_EQ(operands().alloc_register(), 1);
    EXPECT_EQ(operands().running_rmax(), 4);
    operands().begin_function_registers();
    EXPECT_EQ(operands().reg_count(), 0);
    EXPECT_EQ(operands().running_rmax(), 0);
    EXPECT_EQ(operands().alloc_register(), 1);
    EXPECT_EQ(operands().running_rmax(), 1);
}

TEST_F(OperandTest, PopsDeliverEntriesLastInFirstOutWithBothFields) {
    operands().push_operand(Lit, -9);
    operands().push_operand(Rvalg, 12);
    operands().push_operand(Reg, 3);
    const Operand expected[] = {{Reg, 3}, {Rvalg, 12}, {Lit, -9}};
    for (const Operand& e : expected) {
        Operand o = operands().pop_operand();
        EXPECT_EQ(o.kind, e.kind);
        EXPECT_EQ(o.value, e.value);
    }
    EXPECT_EQ(operands().depth(), 0);
    EXPECT_EQ(written(), "");
}

TEST_F(OperandTest, A101stPushWritesZtackOverflowAndChangesNothing) {
    for (int i = 1; i <= 100; ++i) operands().push_operand(Lit, i);
    EXPECT_EQ(operands().depth(), 100);
    EXPECT_EQ(written(), "") << "100 entries fit";
    // A push on the full stack drops its entry and writes one line, so the top is still Lit 100.
    operands().push_operand(Rval, 101);
    EXPECT_EQ(written(), "ztack overflow\n");
    EXPECT_EQ(operands().depth(), 100);
    Operand o = operands().pop_operand();
    EXPECT_EQ(o.kind, Lit);
    EXPECT_EQ(o.value, 100);
    operands().push_operand(Rval, 102);
    EXPECT_EQ(written(), "ztack overflow\n") << "room again after a pop";
    for (int i = 100; i >= 1; --i) {
        o = operands().pop_operand();
        // The entry pushed as 102 took the place of the popped 100, so the first pop gives 102 and
        // the rest 99 down to 1.
        ASSERT_EQ(o.value, i == 100 ? 102 : i);
    }
    EXPECT_EQ(written(), "ztack overflow\n");
}

TEST_F(OperandTest, APopFromTheEmptyStackWritesZstackUnderflowAndDeliversLiteralZero) {
    operands().push_operand(Rval, 4);
    operands().pop_operand();
    // An underflow does not end the compile: the pop hands out Lit 0, which loads as register 0
    // without code, so the caller can carry on.
    Operand o = operands().pop_operand();
    EXPECT_EQ(o.kind, Lit);
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(operands().depth(), 0);
    EXPECT_EQ(written(), "zstack underflow\n");
    EXPECT_EQ(operands().load_operand(o), 0) << "the literal 0 arrives in rz";

    // If the underflow had taken the depth below zero, this push would not bring it to 1.
    operands().push_operand(Lvalg, 8);
    EXPECT_EQ(operands().depth(), 1) << "exactly the one entry";
    o = operands().pop_operand();
    EXPECT_EQ(o.kind, Lvalg);
    EXPECT_EQ(o.value, 8);
    operands().pop_operand();
    EXPECT_EQ(written(), "zstack underflow\nzstack underflow\n");
}

TEST_F(OperandTest, ClearingEmptiesTheStackAndSkipLabelsCountFromOne) {
    for (int i = 0; i < 7; ++i) operands().push_operand(Lit, i);
    operands().clear_operands();
    EXPECT_EQ(operands().depth(), 0);
    operands().pop_operand();
    EXPECT_EQ(written(), "zstack underflow\n");
    EXPECT_EQ(operands().next_skip_label(), 1);
    EXPECT_EQ(operands().next_skip_label(), 2);
    EXPECT_EQ(operands().next_skip_label(), 3);
}

}  // namespace
