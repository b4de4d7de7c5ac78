// The stepping interface of both machines: what a step reports, a state
// copied as a snapshot and restored, and the command line's trace file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "icode/opcodes.h"
#include "machines/cli.h"
#include "machines/icode_machine.h"
#include "machines/t3.h"

namespace machines {
namespace {

using compiler::Opcode;
using enum compiler::Opcode;

// Prints 1, 2, 3 from a loop: r1 counts up, the loop ends after 3.
const std::string counting =
    ".s\n.a 0\n.c \n"
    "   ld r1 #0\n"
    ":loop\n"
    "   add r1 r1 #1\n"      // line 6
    "   trap print r1\n"     // line 7
    "   sub rz r1 #3\n"
    "   jmp lt loop\n"
    "   trap stop rz\n"
    ".e \n";

// Lit 2, Print, Lit 3, Print, Stop.
std::vector<std::uint8_t> two_prints() {
    // A 16-byte header of big-endian words: magic 0x2DEF, version 1, code top 10, data top 1 and
    // four reserved zeros. The code top is one more than the nine code bytes appended below, so it
    // must change with them.
    std::vector<std::uint8_t> b = {0x2D, 0xEF, 0, 1, 0, 10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int c : {int{Lit}, 0, 2, int{Print}, int{Lit}, 0, 3, int{Print}, int{Stop}}) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

TEST(Steps, ReportOutputStopAndStayStopped) {
    T3Program p;
    RunResult failed;
    ASSERT_TRUE(load_t3(counting, "c.t3", p, failed)) << failed.error;
    T3State s;
    std::vector<Event> events;
    // The bound of 20 ends the loop even if the machine never stops; the size check then fails
    // instead of the test hanging.
    for (int i = 0; i < 20 && s.end == Event::none; ++i) events.push_back(step_t3(p, s, 0));
    // ld, then three rounds of add, print, sub, jmp, then the stop
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events[2], Event::output);
    EXPECT_EQ(events[1], Event::none);
    EXPECT_EQ(events.back(), Event::stop);
    EXPECT_EQ(s.output, "123");
    EXPECT_EQ(s.steps, 14u);
    EXPECT_EQ(s.reg[1], 3);
    // The last sub computed 3 - 3 = 0, which set z; neither the jmp not taken nor the stop changed
    // the flags after it.
    EXPECT_TRUE(s.flags().z);
    // A step on an ended state repeats its last event and executes nothing, so the count stays at
    // 14.
    EXPECT_EQ(step_t3(p, s, 0), Event::stop);
    EXPECT_EQ(s.steps, 14u);
}

TEST(Steps, ARestoredSnapshotReplaysTheSameRun) {
    T3Program p;
    RunResult failed;
    ASSERT_TRUE(load_t3(counting, "c.t3", p, failed));
    T3State s;
    for (int i = 0; i < 4; ++i) step_t3(p, s, 0);
    // Taken in the middle of the first round, after sub set the flags the next jmp tests, so the
    // copy has to carry flags as well as registers, output and step count.
    const T3State snapshot = s;
    while (s.end == Event::none) step_t3(p, s, 0);
    const std::string output = s.output;
    s = snapshot;
    EXPECT_EQ(s.output, "1");
    // The pc here is an index from 0 over instructions; the label takes no place.
    EXPECT_EQ(s.pc, 4u);  // after ld, add, print, sub: the jmp
    while (s.end == Event::none) step_t3(p, s, 0);
    EXPECT_EQ(s.output, output);
    EXPECT_EQ(s.steps, 14u);
}

TEST(Steps, TheStepLimitEndsTheRunAtTheInstructionItWouldExecute) {
    T3Program p;
    RunResult failed;
    ASSERT_TRUE(load_t3(counting, "c.t3", p, failed));
    T3State s;
    Event e = Event::none;
    while (e == Event::none || e == Event::output) e = step_t3(p, s, 3);
    EXPECT_EQ(e, Event::error);
    EXPECT_EQ(s.status, status_step_limit);
    EXPECT_EQ(s.error, "c.t3:8: step limit reached: 3 instructions executed without a stop");
}

TEST(Steps, TheIcodeMachineStepsAndRestoresToo) {
    IcodeProgram p;
    RunResult failed;
    ASSERT_TRUE(load_icode(two_prints(), "t.out", p, failed)) << failed.error;
    IcodeState s;
    std::string change;
    EXPECT_EQ(step_icode(p, s, 0, &change), Event::none);
    EXPECT_EQ(change, "push 2");
    ASSERT_EQ(s.stack().size(), 1u);
    EXPECT_EQ(s.stack()[0], 2);
    // Code positions count from 1 and Lit takes three bytes, so Print is at 4.
    EXPECT_EQ(s.pc, 4);
    const IcodeState snapshot = s;
    EXPECT_EQ(step_icode(p, s, 0), Event::output);
    EXPECT_EQ(s.output, "2");
    EXPECT_EQ(step_icode(p, s, 0), Event::none);
    EXPECT_EQ(step_icode(p, s, 0), Event::output);
    EXPECT_EQ(step_icode(p, s, 0), Event::stop);
    EXPECT_EQ(s.output, "23");
    s = snapshot;
    EXPECT_EQ(s.output, "");
    EXPECT_EQ(s.steps, 1u);
    while (s.end == Event::none) step_icode(p, s, 0);
    EXPECT_EQ(s.output, "23");
    // One step came with the snapshot and four were replayed.
    EXPECT_EQ(s.steps, 5u);
}

// A file that cannot be opened reads as an empty string, so the caller's comparison fails.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// --trace=FILE writes the trace into the file and nothing on stderr.
TEST(TraceFile, HoldsTheTraceLines) {
    char pattern[] = "/tmp/machines_trace_XXXXXX";
    // mkdtemp writes the final name over the X's, hence the writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string prog = dir + "/p.t3", trace = dir + "/trace";
    // The temporary stream closes at the end of this statement, so the program is on disk before
    // the tool reads it.
    std::ofstream(prog) << ".s\n.a 0\n.c \n   trap  stop rz\n.e \n";
    std::string option = "--trace=" + trace;
    std::vector<char*> argv = {const_cast<char*>("t3run"), option.data(), const_cast<char*>(prog.c_str())};
    EXPECT_EQ(run_command(MachineKind::target, static_cast<int>(argv.size()), argv.data()), 0);
    // The 4 is the source line of the trap, whose two spaces the trace prints as one.
    EXPECT_EQ(read_all(trace), "     4  trap stop rz             stop\n");
    unlink(trace.c_str());
    unlink(prog.c_str());
    // rmdir removes only an empty directory, so both files go first.
    rmdir(dir.c_str());
}

// The manual pages show the version the tools print.
TEST(ManualPages, ShowTheProjectVersion) {
    for (const char* page : {"t3run.1", "icoderun.1"}) {
        const std::string text = read_all(std::string(MAN_DIR) + "/" + page);
        const std::string title = text.substr(0, text.find('\n'));
        // The version macro must be a string literal to join its neighbours; the closing quote in
        // the pattern rejects a longer version that merely starts the same.
        EXPECT_NE(title.find("\"compile " COMPILE_VERSION "\""), std::string::npos) << page << ": " << title;
    }
}

}  // namespace
}  // namespace machines
