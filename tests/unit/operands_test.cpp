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

TEST_F(OperandTest, EachKindIsLoadedIntoTheNextRegister) {
    struct Case {
        Operand operand;
        int reg;
        const char* text;
    };
    const Case cases[] = {
        {{Lit, 7, 0}, 1, "   ld   r1 #7\n"},
        {{Lval, 3, 0}, 2, "   sub  r2 bp #3\n"},
        {{Rval, 3, 0}, 3, "   ld   r3 @-3 bp\n"},
        {{Lvalg, 5, 0}, 4, "   ld   r4 #2005\n"},
        {{Rvalg, 5, 0}, 5, "   ld   r5 2005\n"},
        {{Lit, -5, 0}, 6, "   ld   r6 #-5\n"},
        {{Lit, 65535, 0}, 7, "   ld   r7 #65535\n"},
    };
    std::string expected;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(load_operand(c.operand), c.reg);
        ++n;
        EXPECT_EQ(reg_count, n);
        EXPECT_EQ(running_rmax, n);
        expected += c.text;
        EXPECT_EQ(written(), expected);
    }
}

TEST_F(OperandTest, TheLiteralZeroAndARegisterNeedNoLoad) {
    alloc_register();
    alloc_register();
    EXPECT_EQ(load_operand(Operand{Lit, 0, 0}), 0) << "rz";
    EXPECT_EQ(load_operand(Operand{Reg, 4, 0}), 4);
    EXPECT_EQ(load_operand(Operand{Reg, 0, 0}), 0);
    EXPECT_EQ(reg_count, 2);
    EXPECT_EQ(running_rmax, 2);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(load_operand(Operand{Lval, 0, 0}), 3) << "only the literal 0 is rz";
    EXPECT_EQ(written(), "   sub  r3 bp #0\n");
}

TEST_F(OperandTest, AKindWithoutARuleWritesUnknownOpcode) {
    for (int kind : {5, 6, 31, 33, -1}) {
        SCOPED_TRACE(kind);
        restart();
        load_operand(Operand{kind, 0, 0});
        EXPECT_EQ(written(), "ERR: unknown opcode\n");
    }
}

TEST_F(OperandTest, ChooseDestinationTakesTheSmallerRegisterOrANewOne) {
    struct Case {
        int left, right, result;
    };
    const Case cases[] = {{0, 3, 3}, {3, 0, 3}, {2, 5, 2}, {5, 2, 2}, {4, 4, 4}, {1, 28, 1}};
    for (int i = 0; i < 5; ++i) alloc_register();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        EXPECT_EQ(choose_destination(c.left, c.right), c.result);
        EXPECT_EQ(reg_count, 5) << "nothing handed out or freed";
    }
    EXPECT_EQ(choose_destination(0, 0), 6) << "both rz: a new register";
    EXPECT_EQ(reg_count, 6);
    EXPECT_EQ(running_rmax, 6);
    EXPECT_EQ(written(), "");
}

TEST_F(OperandTest, TwentyEightRegistersThenTheCounterStartsAgain) {
    testing::internal::CaptureStdout();
    for (int r = 1; r <= 28; ++r) ASSERT_EQ(alloc_register(), r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "register 28 is still allocatable";
    EXPECT_EQ(running_rmax, 28);

    testing::internal::CaptureStdout();
    EXPECT_EQ(alloc_register(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "use too many registers\n");
    EXPECT_EQ(reg_count, 1);
    EXPECT_EQ(running_rmax, 28);
    EXPECT_EQ(alloc_register(), 2);
    EXPECT_EQ(written(), "") << "the message goes to standard output only";
}

TEST_F(OperandTest, FreeingGivesBackTheHighestRegisterButNeverGoesBelowZero) {
    free_register();
    EXPECT_EQ(reg_count, 0);
    alloc_register();
    alloc_register();
    alloc_register();
    free_register();
    EXPECT_EQ(reg_count, 2);
    EXPECT_EQ(alloc_register(), 3) << "the freed register comes back";
    free_register();
    free_register();
    free_register();
    free_register();
    EXPECT_EQ(reg_count, 0);
    EXPECT_EQ(running_rmax, 3);
}

TEST_F(OperandTest, ResetKeepsTheRunningRmaxAndAFunctionStartClearsIt) {
    for (int i = 0; i < 4; ++i) alloc_register();
    reset_registers();
    EXPECT_EQ(reg_count, 0);
    EXPECT_EQ(running_rmax, 4);
    EXPECT_EQ(alloc_register(), 1);
    EXPECT_EQ(running_rmax, 4);
    begin_function_registers();
    EXPECT_EQ(reg_count, 0);
    EXPECT_EQ(running_rmax, 0);
    EXPECT_EQ(alloc_register(), 1);
    EXPECT_EQ(running_rmax, 1);
}

TEST_F(OperandTest, PopsDeliverEntriesLastInFirstOutWithAllThreeFields) {
    push_operand(Lit, -9, 0);
    push_operand(Rvalg, 12, 0);
    push_operand(Reg, 3, 5);
    const Operand expected[] = {{Reg, 3, 5}, {Rvalg, 12, 0}, {Lit, -9, 0}};
    for (const Operand& e : expected) {
        Operand o = pop_operand();
        EXPECT_EQ(o.kind, e.kind);
        EXPECT_EQ(o.value, e.value);
        EXPECT_EQ(o.extra, e.extra);
    }
    EXPECT_EQ(operand_stack.top, 0);
    EXPECT_EQ(written(), "");
}

TEST_F(OperandTest, A101stPushWritesZtackOverflowAndChangesNothing) {
    for (int i = 1; i <= 100; ++i) push_operand(Lit, i, 0);
    EXPECT_EQ(operand_stack.top, 100);
    EXPECT_EQ(written(), "") << "100 entries fit";
    push_operand(Rval, 101, 0);
    EXPECT_EQ(written(), "ztack overflow\n");
    EXPECT_EQ(operand_stack.top, 100);
    Operand o = pop_operand();
    EXPECT_EQ(o.kind, Lit);
    EXPECT_EQ(o.value, 100);
    push_operand(Rval, 102, 0);
    EXPECT_EQ(written(), "ztack overflow\n") << "room again after a pop";
    for (int i = 100; i >= 1; --i) {
        o = pop_operand();
        ASSERT_EQ(o.value, i == 100 ? 102 : i);
    }
    EXPECT_EQ(written(), "ztack overflow\n");
}

TEST_F(OperandTest, APopFromTheEmptyStackWritesZstackUnderflowAndDeliversLiteralZero) {
    push_operand(Rval, 4, 0);
    pop_operand();
    Operand o = pop_operand();
    EXPECT_EQ(o.kind, Lit);
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(o.extra, 0);
    EXPECT_EQ(operand_stack.top, 0);
    EXPECT_EQ(written(), "zstack underflow\n");
    EXPECT_EQ(load_operand(o), 0) << "the literal 0 arrives in rz";

    push_operand(Lvalg, 8, 0);
    EXPECT_EQ(operand_stack.top, 1) << "exactly the one entry";
    o = pop_operand();
    EXPECT_EQ(o.kind, Lvalg);
    EXPECT_EQ(o.value, 8);
    pop_operand();
    EXPECT_EQ(written(), "zstack underflow\nzstack underflow\n");
}

TEST_F(OperandTest, ClearingEmptiesTheStackAndSkipLabelsCountFromOne) {
    for (int i = 0; i < 7; ++i) push_operand(Lit, i, 0);
    clear_operands();
    EXPECT_EQ(operand_stack.top, 0);
    pop_operand();
    EXPECT_EQ(written(), "zstack underflow\n");
    EXPECT_EQ(next_skip_label(), 1);
    EXPECT_EQ(next_skip_label(), 2);
    EXPECT_EQ(next_skip_label(), 3);
}

}  // namespace
