// The target-machine simulator in-process: what each instruction form does,
// which lines the loader refuses and with what message, and the run errors.
// Programs are small texts; `text` wraps code lines in the header and
// trailer, so code line k of a program is line 10 + k of its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "machines/t3.h"

namespace machines {
namespace {

// Runs small assembly texts through run_t3_text inside the test process and compares the status,
// error text, output and counters it returns with fixed expectations. Most groups are tables: a
// struct for one row, a PrintTo that labels the row, a parameterised test and its list of values.
// Their rows hold code lines only; text adds the ten header lines and the trailer, and run passes
// the result on under the name t.t3, which is why expected errors begin with it. The test of the
// frame itself bypasses both helpers and passes whole texts.
std::string text(const std::vector<std::string>& code) {
    std::string t = ".s\n rz 0\n retv 28\n bp 29\n rads 30\n sp 31\n print 1\n printch 2\n.a 0\n.c \n";
    for (const auto& line : code) t += line + "\n";
    return t + "\n.e \n";
}

// The file name given here is the prefix of every expected error, so changing it breaks the tables
// below. A limit of 0 switches the step limit off, so a looping program must not be run with it.
RunResult run(const std::vector<std::string>& code, std::uint64_t steps = DEFAULT_STEP_LIMIT) {
    RunOptions options;
    options.step_limit = steps;
    return run_t3_text(text(code), "t.t3", options);
}

// One program that must stop normally. The text in `what` only labels the row in test reports;
// `output` is compared byte for byte, with nothing between the values of successive prints.
struct Program {
    const char* what;
    std::vector<std::string> code;
    const char* output;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.what; }

class Runs : public testing::TestWithParam<Program> {};

// The error is compared as well as the status, so a program that fails shows its message and line
// in the report, not just a wrong number.
TEST_P(Runs, PrintsWhatItComputes) {
    RunResult r = run(GetParam().code);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.status, status_stopped);
    EXPECT_EQ(r.output, GetParam().output);
}

// Outputs are the printed values run together. In the row of operations, r1 = 12 and r2 = 10 give
// 22, -8, 120, -2, 8, 12 and -13; the -2 is 12 / -5 rounded toward zero. For printch, 321 is 256 +
// 65 and -191 is -256 + 65, so both write A. In the jal row, rads receives index 1, the callee
// prints 4, and jr goes back to index 1, which prints 1. In the flags row r2 becomes 1 after the
// sub gave 0, yet eq must still hold.
INSTANTIATE_TEST_SUITE_P(
    Instructions, Runs,
    testing::Values(
        Program{"every load form",
                {"   ld   r1 #7", "   st   @2001 rz r1", "   ld   r2 2001", "   ld   bp #2005",
                 "   ld   r3 @-4 bp", "   ld   r4 #-12", "   trap print r2", "   trap print r3",
                 "   trap print r4", "   trap  stop rz"},
                "77-12"},
        Program{"register names are the numbered registers",
                {"   ld   r28 #5", "   trap print retv", "   ld   sp #6", "   trap print r31",
                 "   ld   bp #7", "   trap print r29", "   ld   rads #8", "   trap print r30",
                 "   add  r1 r0 #9", "   trap print r1", "   trap  stop rz"},
                "56789"},
        Program{"rz reads 0 and drops writes",
                {"   ld   rz #5", "   add  rz rz #3", "   trap print rz", "   ld   r0 #4",
                 "   trap print r0", "   trap  stop rz"},
                "00"},
        Program{"register and immediate forms of every operation",
                {"   ld   r1 #12", "   ld   r2 #10", "   add  r3 r1 r2", "   trap print r3",
                 "   sub  r3 r1 #20", "   trap print r3", "   mul  r3 r1 r2", "   trap print r3",
                 "   div  r3 r1 #-5", "   trap print r3", "   and  r3 r1 r2", "   trap print r3",
                 "   or   r3 r1 rz", "   trap print r3", "   xor  r3 r1 #-1", "   trap print r3",
                 "   trap  stop rz"},
                "22-8120-2812-13"},
        Program{"printch writes the low byte",
                {"   ld   r1 #321", "   trap printch r1", "   ld   r1 #-191", "   trap printch r1",
                 "   ld   r1 #10", "   trap printch r1", "   trap  stop rz"},
                "AA\n"},
        Program{"jal puts the next index into rads, jr returns through it",
                {"   jal  rads label_9", "   trap print rads", "   trap  stop rz", ":label_9 ",
                 "   ld   r1 #4", "   trap print r1", "   jr   rads"},
                "41"},
        Program{"both jmp spellings and both label forms",
                {"   jmp always label_3", "   trap print rz", ":label_3 ", "   jmp  always skip_1",
                 "   trap print rz", ":skip_1", "   ld   r1 #1", "   trap print r1", "   trap  stop rz"},
                "1"},
        Program{"flags come from the result also into rz, and ld, st, jmp, trap keep them",
                {"   ld   r1 #3", "   sub  rz r1 #3", "   ld   r2 #1", "   st   @2001 rz r2",
                 "   trap print r2", "   jmp  neq skip_1", "   jmp  eq skip_2", ":skip_1",
                 "   trap print rz", ":skip_2", "   trap  stop rz"},
                "1"},
        Program{"comments, the remark of an untranslated instruction and empty lines",
                {"   ;; ---- Undef ", " ;; Undef not support!", "", "   ld sp #1000 ;; initialise sp",
                 "   trap print sp", "   trap  stop rz"},
                "1000"},
        Program{"a jump to an undefined label that is never taken is no error",
                {"   ld   r1 #1", "   or   rz r1 rz", "   jmp  eq label_0", "   trap print r1",
                 "   trap  stop rz"},
                "1"},
        Program{"the stop ends the run whatever its register",
                {"   ld   r1 #3", "   trap  stop r1", "   trap print r1"}, ""}));

// An operation that overflows, then a jump on each condition in turn:
// the jump is taken as for the true result (a - b, or a + b against zero),
// not for the wrapped word. The program prints the word, a blank and a
// digit per condition "eq neq lt le gt ge", 1 where the jump was taken.
struct OverflowJumps {
    // The result has to go to r4, because that is the register the test prints, and r1 and r2 must
    // stay unchanged, because the operation is executed again before each jump.
    const char* operation;  // into r4, from r1 = a and r2 = b
    // Both are loaded in every row; where the operation has an immediate operand, r2 is not read
    // and b is just 0.
    std::int32_t a, b;
    const char* printed;
};

void PrintTo(const OverflowJumps& c, std::ostream* os) { *os << c.operation << " with " << c.a << ", " << c.b; }

class JumpsAfterOverflow : public testing::TestWithParam<OverflowJumps> {};

// Generates one straight program per row. Executing the operation anew before each jump gives
// every condition flags set by that operation alone, whatever the printing in between does.
TEST_P(JumpsAfterOverflow, FollowTheTrueResult) {
    const OverflowJumps& c = GetParam();
    // r5 holds 32, the blank between word and digits, and r3 holds the 1 printed for a taken jump;
    // the 0 for one not taken comes from rz.
    std::vector<std::string> code = {"   ld   r1 #" + std::to_string(c.a), "   ld   r2 #" + std::to_string(c.b),
                                     std::string("   ") + c.operation, "   trap print r4", "   ld   r5 #32",
                                     "   trap printch r5", "   ld   r3 #1"};
    int k = 0;
    for (const char* cond : {"eq", "neq", "lt", "le", "gt", "ge"}) {
        // Labels carry the number of the condition because the loader refuses a label that is
        // defined twice.
        const std::string yes = "yes_" + std::to_string(k), next = "next_" + std::to_string(k);
        ++k;
        // When the jump is not taken, the code prints 0 and must then jump over the yes block, or
        // it would print a 1 as well.
        code.insert(code.end(), {std::string("   ") + c.operation, std::string("   jmp  ") + cond + " " + yes,
                                 "   trap print rz", "   jmp  always " + next, ":" + yes, "   trap print r3",
                                 ":" + next});
    }
    code.push_back("   trap  stop rz");
    RunResult r = run(code);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, c.printed);
}

// INT32_MIN - 1 is truly -2147483649: the word wraps to 2147483647, but the jumps must see a
// negative result, so neq, lt and le are taken, giving 011100. INT32_MAX - -1 is truly 2147483648:
// the word is negative, yet neq, gt and ge are taken, giving 010011. INT32_MIN - INT32_MAX wraps
// as far as 1 and still counts as negative.
INSTANTIATE_TEST_SUITE_P(
    Words, JumpsAfterOverflow,
    testing::Values(OverflowJumps{"sub  r4 r1 r2", INT32_MIN, 1, "2147483647 011100"},
                    OverflowJumps{"sub  r4 r1 #1", INT32_MIN, 0, "2147483647 011100"},
                    OverflowJumps{"sub  r4 r1 r2", INT32_MIN, INT32_MAX, "1 011100"},
                    OverflowJumps{"sub  r4 r1 r2", INT32_MAX, -1, "-2147483648 010011"},
                    OverflowJumps{"sub  r4 r1 r2", INT32_MAX, INT32_MIN, "-1 010011"},
                    OverflowJumps{"add  r4 r1 #1", INT32_MAX, 0, "-2147483648 010011"},
                    OverflowJumps{"add  r4 r1 r2", INT32_MIN, -1, "2147483647 011100"}));

struct Bad {
    std::vector<std::string> code;
    // Ten more than the position of the faulty line in `code`, counting from 1 and including label
    // and empty lines.
    int line;  // of the file
    // Only the part after the file name and line number, which the test puts in front.
    const char* message;
};

void PrintTo(const Bad& b, std::ostream* os) { *os << b.message; }

class Refuses : public testing::TestWithParam<Bad> {};

// The text is refused as a whole before anything runs: in the first row a stop stands ahead of the
// bad line, and the result is still status_bad_line.
TEST_P(Refuses, TheLineItCannotRead) {
    RunResult r = run(GetParam().code);
    EXPECT_EQ(r.status, status_bad_line);
    EXPECT_EQ(r.error, "t.t3:" + std::to_string(GetParam().line) + ": " + GetParam().message);
    EXPECT_EQ(r.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Refuses,
    testing::Values(
        Bad{{"   trap  stop rz", "zstack underflow", "   sub  r1 bp #1"}, 12,
            "zstack underflow: the compiler could not translate the program"},
        Bad{{"ztack overflow"}, 11, "ztack overflow: the compiler could not translate the program"},
        Bad{{"ERR: unknown opcode"}, 11, "ERR: unknown opcode: the compiler could not translate the program"},
        Bad{{"trap  stop rz"}, 11, "cannot read this line"},
        Bad{{"   ld   r1"}, 11,
            "cannot read this line: expected ld rD #value, ld rD @displacement rB or ld rD address"},
        Bad{{"   ld   r32 #1"}, 11,
            "cannot read this line: expected ld rD #value, ld rD @displacement rB or ld rD address"},
        Bad{{"   ld   r1 #2147483648"}, 11,
            "cannot read this line: expected ld rD #value, ld rD @displacement rB or ld rD address"},
        Bad{{"   ld   r1 @-1"}, 11,
            "cannot read this line: expected ld rD #value, ld rD @displacement rB or ld rD address"},
        Bad{{"   st   r1 @0 bp"}, 11, "cannot read this line: expected st @displacement rB rS"},
        Bad{{"   add  r1 r1"}, 11, "cannot read this line: expected add rD rA rB or add rD rA #value"},
        Bad{{"   or   r1 #1 r1"}, 11, "cannot read this line: expected or rD rA rB or or rD rA #value"},
        Bad{{"   jmp  sometimes label_1"}, 11,
            "cannot read this line: expected jmp always|eq|neq|lt|le|gt|ge label"},
        Bad{{"   jal  label_1"}, 11, "cannot read this line: expected jal rD label"},
        Bad{{"   jr   #5"}, 11, "cannot read this line: expected jr rA"},
        Bad{{"   trap halt rz"}, 11,
            "cannot read this line: expected trap print rA, trap printch rA or trap stop rA"},
        Bad{{"   mov  r1 r2"}, 11, "cannot read this line: unknown instruction mov"},
        Bad{{":label_5 ", "   trap  stop rz", ":label_5 "}, 13,
            "label label_5 is defined twice (first on line 11)"},
        Bad{{": label_5"}, 11, "a label line is a colon and one name"},
        Bad{{".c "}, 11, "cannot read this line"}));

TEST(Refuses, AFrameThatIsNotTheCompilersFrame) {
    struct Case {
        std::string text;
        const char* error;
    };
    // The valid rest of a file. Rows that append it have their one fault in the lines before it,
    // so the expected error cannot come from anything later.
    const std::string tail = ".a 0\n.c \n   trap  stop rz\n\n.e \n";
    const Case cases[] = {
        {"", "t.t3:1: the text is empty, expected the header line .s"},
        {" rz 0\n" + tail, "t.t3:1: expected the header line .s"},
        {".s\n retv 27\n" + tail, "t.t3:2: retv is 28 on this machine"},
        {".s\n printch 1\n" + tail, "t.t3:2: printch is 2 on this machine"},
        {".s\n pc 32\n" + tail, "t.t3:2: unknown name in the header"},
        {".s\n rz\n" + tail, "t.t3:2: expected a name and its number, or .a 0"},
        {".s\n.a 1\n.c \n", "t.t3:2: expected .a 0"},
        {".s\n.a 0\n   trap  stop rz\n", "t.t3:3: expected .c"},
        {".s\n.a 0\n.c \n   trap  stop rz\n", "t.t3:4: the text ends without its closing .e line"},
        {".s\n.a 0\n.c \n.e \n   trap  stop rz\n", "t.t3:5: text after the closing .e line"},
    };
    for (const Case& c : cases) {
        RunResult r = run_t3_text(c.text, "t.t3", RunOptions{});
        // All rows share one test, so the text is attached to each check to show which row failed.
        EXPECT_EQ(r.status, status_bad_line) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
    // without the optional name lines, and with CR LF line ends, it loads
    RunResult r = run_t3_text(".s\r\n.a 0\r\n.c \r\n   trap  stop rz\r\n\r\n.e \r\n", "t.t3", RunOptions{});
    EXPECT_EQ(r.error, "");
}

// A program that loads but fails while running, so its status differs from the loader's
// status_bad_line and output printed before the fault is kept.
struct Fault {
    std::vector<std::string> code;
    int status;
    const char* error;
    const char* output;  // printed before the fault
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.error; }

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, StopTheRunWithTheirStatusAndLine) {
    RunResult r = run(GetParam().code);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_EQ(r.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Run, Faults,
    testing::Values(
        Fault{{"   trap print rz", "   jal  rads label_0"}, status_undefined,
              "t.t3:12: call of label_0, which no line defines", "0"},
        Fault{{"   jmp  always label_7"}, status_undefined,
              "t.t3:11: jump to label_7, which no line defines", ""},
        Fault{{"   ld   r1 #1", "   div  r2 r1 rz"}, status_division_by_zero, "t.t3:12: division by zero", ""},
        Fault{{"   div  r2 r1 #0"}, status_division_by_zero, "t.t3:11: division by zero", ""},
        Fault{{"   ld   r1 #65535", "   st   @0 r1 r1", "   st   @1 r1 r1"}, status_bad_address,
              "t.t3:13: address 65536 is outside memory (0 to 65535)", ""},
        Fault{{"   ld   r1 @-1 rz"}, status_bad_address,
              "t.t3:11: address -1 is outside memory (0 to 65535)", ""},
        Fault{{"   ld   r1 70000"}, status_bad_address,
              "t.t3:11: address 70000 is outside memory (0 to 65535)", ""},
        Fault{{"   ld   bp #-2147483648", "   st   @-1 bp r1"}, status_bad_address,
              "t.t3:12: address 2147483647 is outside memory (0 to 65535)", ""},
        Fault{{"   ld   rads #2", "   jr   rads"}, status_bad_jump,
              "t.t3:12: jr rads: 2 is no instruction's index (0 to 1)", ""},
        Fault{{"   ld   r1 #-1", "   jr   r1"}, status_bad_jump,
              "t.t3:12: jr r1: -1 is no instruction's index (0 to 1)", ""},
        Fault{{"   trap print rz"}, status_bad_jump,
              "t.t3:11: the program runs past its last instruction without a stop", "0"},
        Fault{{}, status_bad_jump, "t.t3:12: the program runs past its last instruction without a stop",
              ""}));

TEST(StepLimit, CountsEveryExecutedInstructionAndZeroMeansNone) {
    // eight instructions: the load, three rounds of sub and jmp, the stop
    const std::vector<std::string> loop = {"   ld   r1 #3", ":label_1 ", "   sub  r1 r1 #1",
                                           "   jmp  neq label_1", "   trap  stop rz"};
    // The stop counts as an instruction, and a limit equal to the full count still lets the
    // program finish.
    RunResult exact = run(loop, 8);
    EXPECT_EQ(exact.status, status_stopped);
    EXPECT_EQ(exact.stats.instructions, 8u);
    RunResult short_by_one = run(loop, 7);
    EXPECT_EQ(short_by_one.status, status_step_limit);
    EXPECT_EQ(short_by_one.error,
              "t.t3:15: step limit reached: 7 instructions executed without a stop");
    EXPECT_EQ(short_by_one.stats.instructions, 7u);

    const std::vector<std::string> forever = {":label_1 ", "   jmp always label_1"};
    RunResult r = run(forever, 1000);
    EXPECT_EQ(r.status, status_step_limit);
    EXPECT_EQ(r.error, "t.t3:12: step limit reached: 1000 instructions executed without a stop");
    EXPECT_EQ(run(loop, 0).status, status_stopped);
}

// The seven instructions are three ld, one st, jal, jr and the stop; the label adds none. Only the
// two ld that read memory count as loads, not the one with an immediate value, and the return
// through jr is not a call.
TEST(Stats, CountMemoryWordsReadAndWrittenAndCalls) {
    RunResult r = run({"   ld   r1 #5", "   st   @2001 rz r1", "   ld   r2 2001", "   ld   r3 @2001 rz",
                       "   jal  rads label_1", "   trap  stop rz", ":label_1 ", "   jr   rads"});
    EXPECT_EQ(r.status, status_stopped);
    EXPECT_EQ(r.stats.instructions, 7u);
    EXPECT_EQ(r.stats.loads, 2u);
    EXPECT_EQ(r.stats.stores, 1u);
    EXPECT_EQ(r.stats.calls, 1u);
}

// Words 0 and 65535 are written and read back as 9 each; word 40000 is never written and gives the
// final 0. The stores use a displacement from rz and the loads a plain address, so both forms must
// reach the same words.
TEST(Memory, EveryWordStartsAtZeroAndBothEndsAreInMemory) {
    RunResult r = run({"   ld   r1 #9", "   st   @0 rz r1", "   st   @65535 rz r1", "   ld   r2 0",
                       "   ld   r3 65535", "   ld   r4 40000", "   trap print r2", "   trap print r3",
                       "   trap print r4", "   trap  stop rz"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "990");
}

}  // namespace
}  // namespace machines
