// Comparisons of words whose difference does not fit in a word, compiled
// and run on both machines: the target decides them by the flags of a
// subtraction and a conditional jump (or a jump on the flags for a value),
// the icode machine by its comparison operators, and both must answer as
// the words compare. The expected outputs were worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "run_support.h"

namespace {

// The six comparisons of a with b as conditions of `if`, printing a digit
// each: "lt le gt ge eq ne", 1 where it holds.
std::string six_ifs(const std::string& a, const std::string& b) {
    std::string s;
    for (const char* op : {"<", "<=", ">", ">=", "==", "!="})
        s += "  if (" + a + " " + op + " " + b + ") print(1); else print(0);\n";
    return s + "  print(\" \");\n";
}

TEST(Overflow, ComparisonsAnswerAsTheWordsCompareOnBothMachines) {
    const std::string source = "main() {\n"
                               "  m = 0 - (32768 * 65535 + 32768);\n"  // -2^31
                               "  x = m - 1;\n"                        // wraps to 2^31 - 1
                               "  print(m, \" \", x, \" \", x + 1, \" \");\n" +
                               six_ifs("m", "1") + six_ifs("x", "m") + six_ifs("x + 1", "0") + six_ifs("x", "0 - 1") +
                               "  print(m < 1, m <= 1, m > 1, m >= 1, m == 1, m != 1);\n"
                               "}\n";
    const std::string expected = "-2147483648 2147483647 -2147483648 110001 001101 110001 001101 110001";
    runtest::TempDir dir;
    runtest::Compiled c = runtest::compile_source(dir, source);
    ASSERT_EQ(c.status, 0) << c.stdout_text;
    machines::RunResult icode = runtest::run_object(c.object, machines::DEFAULT_STEP_LIMIT);
    machines::RunResult target = runtest::run_assembly(c.assembly, machines::DEFAULT_STEP_LIMIT);
    EXPECT_EQ(icode.error, "");
    EXPECT_EQ(target.error, "");
    EXPECT_EQ(icode.output, expected);
    EXPECT_EQ(target.output, expected);
}

}  // namespace
