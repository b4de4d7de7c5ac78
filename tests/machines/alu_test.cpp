// The word arithmetic and the jump conditions that both machines share.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

#include "machines/machine.h"

namespace machines {
namespace {

// A subtraction into rz followed by a conditional jump must decide every
// signed comparison exactly, also where a - b overflows.
TEST(Conditions, SubtractThenJumpIsExactForEveryPairOfEdgeWords) {
    const std::int32_t words[] = {INT_MIN, INT_MIN + 1, -65536, -2, -1, 0,
                                  1,       2,           65535,  INT_MAX - 1, INT_MAX};
    for (std::int32_t a : words)
        for (std::int32_t b : words) {
            Flags f;
            alu(AluOp::sub, a, b, f);
            SCOPED_TRACE(testing::Message() << a << " - " << b);
            EXPECT_EQ(condition_holds(Cond::lt, f), a < b);
            EXPECT_EQ(condition_holds(Cond::le, f), a <= b);
            EXPECT_EQ(condition_holds(Cond::gt, f), a > b);
            EXPECT_EQ(condition_holds(Cond::ge, f), a >= b);
            EXPECT_EQ(condition_holds(Cond::eq, f), a == b);
            EXPECT_EQ(condition_holds(Cond::neq, f), a != b);
            EXPECT_TRUE(condition_holds(Cond::always, f));
        }
}

// The six conditions after an operation that overflows, worked out by
// hand: after a subtraction they answer for the true a - b, after an
// addition for the true a + b, compared with zero, whatever the wrapped
// word says. "eq neq lt le gt ge", 1 where the condition holds.
struct OverflowCase {
    AluOp op;
    std::int32_t a, b;
    const char* holds;
};

void PrintTo(const OverflowCase& c, std::ostream* os) {
    *os << (c.op == AluOp::add ? "add " : "sub ") << c.a << " " << c.b;
}

class ConditionsUnderOverflow : public testing::TestWithParam<OverflowCase> {};

TEST_P(ConditionsUnderOverflow, AnswerForTheTrueResult) {
    const OverflowCase& c = GetParam();
    Flags f;
    alu(c.op, c.a, c.b, f);
    ASSERT_TRUE(f.v);
    std::string holds;
    for (Cond cond : {Cond::eq, Cond::neq, Cond::lt, Cond::le, Cond::gt, Cond::ge})
        holds += condition_holds(cond, f) ? '1' : '0';
    EXPECT_EQ(holds, c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ConditionsUnderOverflow,
    testing::Values(OverflowCase{AluOp::sub, INT_MIN, 1, "011100"},        // INT_MIN < 1; the word is INT_MAX
                    OverflowCase{AluOp::sub, INT_MIN, INT_MAX, "011100"},  // the word is 1
                    OverflowCase{AluOp::sub, INT_MAX, -1, "010011"},       // INT_MAX > -1; the word is INT_MIN
                    OverflowCase{AluOp::sub, INT_MAX, INT_MIN, "010011"},  // the word is -1
                    OverflowCase{AluOp::add, INT_MAX, 1, "010011"},        // 2^31 > 0; the word is INT_MIN
                    OverflowCase{AluOp::add, INT_MIN, -1, "011100"}));     // -2^31 - 1 < 0; the word is INT_MAX

// compare<> answers as the words compare, also where a - b overflows.
TEST(Compare, IsExactWhereTheSubtractionOverflows) {
    EXPECT_TRUE(compare<Cond::lt>(INT_MIN, 1));
    EXPECT_TRUE(compare<Cond::le>(INT_MIN, 1));
    EXPECT_FALSE(compare<Cond::gt>(INT_MIN, 1));
    EXPECT_FALSE(compare<Cond::ge>(INT_MIN, 1));
    EXPECT_FALSE(compare<Cond::eq>(INT_MIN, 1));
    EXPECT_TRUE(compare<Cond::neq>(INT_MIN, 1));
    EXPECT_TRUE(compare<Cond::ge>(INT_MAX, INT_MIN));
    EXPECT_TRUE(compare<Cond::gt>(INT_MAX, INT_MIN));
    EXPECT_FALSE(compare<Cond::lt>(INT_MAX, INT_MIN));
    EXPECT_FALSE(compare<Cond::le>(INT_MAX, INT_MIN));
}

struct AluCase {
    AluOp op;
    std::int32_t a, b, result;
    bool z, n, v;
};

void PrintTo(const AluCase& c, std::ostream* os) {
    *os << "op " << static_cast<int>(c.op) << " of " << c.a << " and " << c.b;
}

class Arithmetic : public testing::TestWithParam<AluCase> {};

TEST_P(Arithmetic, WrapsAndSetsTheFlagsFromTheResult) {
    const AluCase& c = GetParam();
    Flags f{true, true, true};  // every operation sets all three
    EXPECT_EQ(alu(c.op, c.a, c.b, f), c.result);
    EXPECT_EQ(f.z, c.z);
    EXPECT_EQ(f.n, c.n);
    EXPECT_EQ(f.v, c.v);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Arithmetic,
    testing::Values(AluCase{AluOp::add, INT_MAX, 1, INT_MIN, false, true, true},
                    AluCase{AluOp::add, -1, 1, 0, true, false, false},  // a carry is no overflow
                    AluCase{AluOp::add, INT_MIN, INT_MIN, 0, true, false, true},
                    AluCase{AluOp::sub, INT_MIN, 1, INT_MAX, false, false, true},
                    AluCase{AluOp::sub, 0, INT_MIN, INT_MIN, false, true, true},
                    AluCase{AluOp::sub, 3, 5, -2, false, true, false},
                    AluCase{AluOp::mul, 65536, 65536, 0, true, false, false},  // only add, sub overflow
                    AluCase{AluOp::mul, 65535, 65537, -1, false, true, false},
                    AluCase{AluOp::mul, -4, 5, -20, false, true, false},
                    AluCase{AluOp::div, -7, 2, -3, false, true, false},  // toward zero
                    AluCase{AluOp::div, 7, -2, -3, false, true, false},
                    AluCase{AluOp::div, -7, -2, 3, false, false, false},
                    AluCase{AluOp::div, INT_MIN, -1, INT_MIN, false, true, false},
                    AluCase{AluOp::and_, 12, 10, 8, false, false, false},
                    AluCase{AluOp::and_, 1, 2, 0, true, false, false},
                    AluCase{AluOp::or_, 12, 10, 14, false, false, false},
                    AluCase{AluOp::or_, INT_MIN, 0, INT_MIN, false, true, false},
                    AluCase{AluOp::xor_, 5, -1, -6, false, true, false}));

TEST(Quoted, EscapesWhatATraceLineCannotShow) {
    EXPECT_EQ(quoted("a\r\n\"\\\t"), "\"a\\r\\n\\\"\\\\\\t\"");
    EXPECT_EQ(quoted(std::string("\x01\xe9", 2)), "\"\\x01\\xe9\"");
}

}  // namespace
}  // namespace machines
