// The in-memory compile against the command line: every case folder of the
// end-to-end tests whose run the API can stand for (one source file named by
// the first argument; outputs that are plain files or absent) is run twice,
// once by the real `compile` binary (COMPILE_BINARY) in a fresh temporary
// directory holding copies of the case's inputs, once from memory on the
// same source bytes and name. The printed text, the exit status and what
// happened to each of the three output files must agree (see check_output).
// Then the viewer data of small programs worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/api.h"
#include "e2e/case_folders.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

using support::read_file;

// One output file in the run directory at one moment: absent, or a plain
// file with its bytes and its modification time.
struct OutputState {
    std::optional<std::string> bytes;
    fs::file_time_type mtime{};
};

OutputState state_of(const fs::path& path) {
    OutputState state;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return state;
    state.bytes = read_file(path);
    state.mtime = fs::last_write_time(path, error);
    return state;
}

// A file that is there before the run gets a modification time a day in the
// past, so that any write the run makes shows in its time, even when it puts
// back the same bytes: opening with truncation marks the time for update,
// and so does every write of at least one byte. Without that a rewrite in
// the same tick of the file system's clock as the copy would look untouched.
void backdate(const fs::path& path) {
    std::error_code error;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24), error);
}

// Compares what the API says of one output with what the CLI did to it:
//   absent before and after        the CLI did not write it: written false
//   absent before, there after     the CLI created it: written, same bytes
//   there before, absent after     the CLI removed it, which the API cannot
//                                  say: a failure
//   there before, other bytes or   the CLI wrote it: written, same bytes
//     a new time after
//   there before, same bytes and   the CLI left it alone: written false
//     the same (backdated) time
// The rule is exact: a write that truncates or stores a byte always moves
// the time (backdate), so "the same time" means "not written".
void check_output(const std::string& label, const compiler::OutputFile& got, const OutputState& before,
                  const OutputState& after) {
    if (!after.bytes) {
        EXPECT_FALSE(before.bytes) << label << " was removed by the command line";
        EXPECT_FALSE(got.written) << label << ": the command line wrote no such file";
        return;
    }
    bool touched = !before.bytes || *before.bytes != *after.bytes || before.mtime != after.mtime;
    if (!touched) {
        EXPECT_FALSE(got.written) << label << ": the command line left it alone";
        return;
    }
    EXPECT_TRUE(got.written) << label << ": the command line wrote it";
    if (got.bytes != *after.bytes)
        ADD_FAILURE() << label << ": " << support::difference(*after.bytes, got.bytes,
                                                              support::looks_binary(*after.bytes, got.bytes));
}

std::string case_test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class CaseTest : public testing::TestWithParam<std::string> {
protected:
    fs::path dir() const { return fs::path(E2E_CASES_DIR) / GetParam(); }

    std::string text_of(const char* name, const std::string& otherwise) const {
        return read_file(dir() / name).value_or(otherwise);
    }
};

TEST_P(CaseTest, SameAsTheCommandLine) {
    std::vector<std::string> args = support::split_lines(text_of("args", "prog.c\n"));
    if (args.empty()) GTEST_SKIP() << "no argument: the API always has a name";
    std::vector<std::string> cwd_lines = support::split_lines(text_of("cwd", ""));
    std::string cwd = cwd_lines.empty() ? "" : cwd_lines[0];

    support::TempDir temp("compile-api");
    const fs::path run_dir = fs::path(temp.path()) / "run";
    fs::create_directory(run_dir);
    e2e::copy_inputs(dir(), run_dir);
    const fs::path start_dir = run_dir / cwd;
    fs::create_directories(start_dir);

    const std::string& name = args[0];
    std::error_code error;
    if (name.empty() || !fs::is_regular_file(fs::symlink_status(start_dir / name, error)))
        GTEST_SKIP() << "the source is no plain file: the file system decides";
    const std::string source = read_file(start_dir / name).value_or("");

    compiler::Result r = compiler::compile_source(source, name);
    const compiler::OutputFile* outputs[] = {&r.t3, &r.out, &r.lst};
    const std::string* names[] = {&r.t3_name, &r.out_name, &r.lst_name};
    std::vector<fs::path> paths;
    std::vector<OutputState> before;
    for (const std::string* output : names) {
        fs::path path = start_dir / *output;
        fs::file_status status = fs::symlink_status(path, error);
        if (fs::exists(status) && !fs::is_regular_file(status))
            GTEST_SKIP() << *output << " is no plain file: the file system decides";
        if (fs::exists(status)) backdate(path);
        paths.push_back(path);
        before.push_back(state_of(path));
    }

    std::vector<std::string> argv{COMPILE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const support::ProcessResult run = support::run_process(start_dir, argv);
    ASSERT_TRUE(run.exited()) << "the command line did not exit: " << run.error << " (signal " << run.signal << ")";

    if (std::string d = support::difference(run.out, r.stdout_text, false); !d.empty())
        ADD_FAILURE() << "stdout: " << d << "\n  the command line's: " << support::quote(run.out);
    EXPECT_EQ(run.err, "") << "the API has no standard error";
    EXPECT_EQ(r.status, run.status == 255 ? -1 : run.status);
    for (std::size_t i = 0; i < paths.size(); ++i)
        check_output(*names[i], *outputs[i], before[i], state_of(paths[i]));
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, testing::ValuesIn(e2e::case_names()), case_test_name);

// The lines of `text` split at every "\n", the piece after the last one
// included.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

// Globals g (1) and a (2 .. 4); f's frame N = 3 puts x, y, z (frame
// indexes 1, 2, 3) at offsets 3, 2, 1. Code: Call 1, Stop 4, f's Func 5,
// Lval 10, Rval 13, Set 16, Rval 17, Ret1 20, main's Func 21, Lvalg 26,
// Lit 29, Lit 32, Call 35, Set 38, Ret0 39.
constexpr char kProgram[] =
    "g;\n"
    "a[3];\n"
    "f(x, y) { z = x; return z; }\n"
    "main() { g = f(1, 2); }\n";

TEST(Viewer, CodePositionsAndLines) {
    compiler::Result r = compiler::compile_source(kProgram, "prog.c");
    ASSERT_EQ(r.status, 0) << r.stdout_text;
    std::vector<int> lines(40, 0);
    std::fill(lines.begin() + 1, lines.begin() + 5, 1);
    std::fill(lines.begin() + 5, lines.begin() + 21, 3);
    std::fill(lines.begin() + 21, lines.end(), 4);
    lines[39] = 5;  // the closing Ret0 takes the line of the token after "}": the end, on line 5
    EXPECT_EQ(r.line_of_position, lines);
    EXPECT_EQ(r.lst_positions, (std::vector<int>{-1, 1, 4, 5, 10, 13, 16, 17, 20, 21, 26, 29, 32, 35, 38, 39}));
    EXPECT_EQ(pieces(r.lst.bytes).size(), r.lst_positions.size());
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.error_line, 0);
}

TEST(Viewer, AssemblyLinesBelongToTheirInstruction) {
    compiler::Result r = compiler::compile_source(kProgram, "prog.c");
    std::vector<std::string> text = pieces(r.t3.bytes);
    ASSERT_EQ(text.size(), r.t3_positions.size());
    // Twelve header lines; the trailer's empty line, ".e " and the piece
    // after the final line end.
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(r.t3_positions[i], -1) << text[i];
    for (std::size_t i = text.size() - 3; i < text.size(); ++i) EXPECT_EQ(r.t3_positions[i], -1) << text[i];
    // Each instruction's lines start with its comment, in code order.
    std::vector<int> starts;
    for (std::size_t i = 12; i + 3 < text.size(); ++i) {
        ASSERT_GT(r.t3_positions[i], 0) << text[i];
        if (r.t3_positions[i] == r.t3_positions[i - 1]) continue;
        starts.push_back(r.t3_positions[i]);
        EXPECT_EQ(text[i].rfind("   ;; ---- ", 0), 0u) << text[i];
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 4, 5, 10, 13, 16, 17, 20, 21, 26, 29, 32, 35, 38, 39}));
    auto line_at = [&](int position) {
        return text[static_cast<std::size_t>(std::find(r.t3_positions.begin(), r.t3_positions.end(), position) - r.t3_positions.begin())];
    };
    EXPECT_EQ(line_at(5), "   ;; ---- Func 2 1 ");
    EXPECT_EQ(line_at(35), "   ;; ---- Call 5 ");
}

TEST(Viewer, SymbolTable) {
    compiler::Result r = compiler::compile_source(kProgram, "prog.c");
    ASSERT_EQ(r.globals.size(), 2u);
    EXPECT_EQ(r.globals[0].name, "g");
    EXPECT_EQ(r.globals[0].offset, 1);
    EXPECT_EQ(r.globals[0].size, 1);
    EXPECT_FALSE(r.globals[0].is_array);
    EXPECT_EQ(r.globals[1].name, "a");
    EXPECT_EQ(r.globals[1].offset, 2);
    EXPECT_EQ(r.globals[1].size, 3);
    EXPECT_TRUE(r.globals[1].is_array);
    ASSERT_EQ(r.functions.size(), 2u);
    EXPECT_EQ(r.functions[0].name, "main");
    EXPECT_EQ(r.functions[0].position, 21);
    EXPECT_EQ(r.functions[0].parameters, 0);
    EXPECT_TRUE(r.functions[0].locals.empty());
    const compiler::Function& f = r.functions[1];
    EXPECT_EQ(f.name, "f");
    EXPECT_EQ(f.position, 5);
    EXPECT_EQ(f.parameters, 2);
    ASSERT_EQ(f.locals.size(), 3u);
    const char* local_names[] = {"x", "y", "z"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.locals[i].name, local_names[i]);
        EXPECT_EQ(f.locals[i].offset, 3 - static_cast<int>(i));
        EXPECT_EQ(f.locals[i].size, 1);
    }
}

// A call of a function that returns nothing leaves no operand: the Set at
// 16 pops y's address as its value and finds no target (the stand-in, a
// literal, is no kind of target), and the Print at 20 finds nothing.
TEST(Viewer, ProblemsWithTheirPositions) {
    compiler::Result r = compiler::compile_source("main() {\n  y = f();\n  print(f());\n}\nf() {\n}\n", "prog.c");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_EQ(r.problems[0].position, 16);
    EXPECT_EQ(r.problems[0].text, "zstack underflow");
    EXPECT_EQ(r.problems[1].position, 16);
    EXPECT_EQ(r.problems[1].text, "ERR: unknown opcode");
    EXPECT_EQ(r.problems[2].position, 20);
    EXPECT_EQ(r.problems[2].text, "zstack underflow");
}

TEST(Viewer, ErrorLineAndNoViewerDataWhenParsingStops) {
    compiler::Result r = compiler::compile_source("main() {\n  x = ;\n}\n", "prog.c");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.stdout_text, "line 2 near 'x' : syntax\n");
    EXPECT_EQ(r.error_line, 2);
    EXPECT_FALSE(r.t3.written);
    EXPECT_TRUE(r.line_of_position.empty());
    EXPECT_TRUE(r.functions.empty());
    EXPECT_TRUE(r.t3_positions.empty());
}

// One compile leaves nothing behind for the next.
TEST(Viewer, RepeatedCompilesAgree) {
    compiler::Result first = compiler::compile_source(kProgram, "prog.c");
    compiler::compile_source("main() { x = ; }", "other.c");
    compiler::Result again = compiler::compile_source(kProgram, "prog.c");
    EXPECT_EQ(first.t3.bytes, again.t3.bytes);
    EXPECT_EQ(first.out.bytes, again.out.bytes);
    EXPECT_EQ(first.lst.bytes, again.lst.bytes);
    EXPECT_EQ(first.t3_positions, again.t3_positions);
    EXPECT_EQ(again.t3_name, "prog.t3");
}

}  // namespace
