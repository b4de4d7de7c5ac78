// The in-memory compile against the command line's cases: every case folder
// of the end-to-end tests whose run the API can stand for (one source file
// named by the first argument; outputs that are plain files or absent) is
// compiled from memory, and the printed text, the status and the state of
// each output file are compared with what the case expects of the CLI run.
// Then the viewer data of small programs worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/api.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The bytes of an expected/*.hex file: hexadecimal pairs, blanks and
// "#" comments ignored.
std::string decode_hex(const std::string& text) {
    std::string bytes;
    int pending = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) continue;
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<char>(pending * 16 + digit));
            pending = -1;
        }
    }
    return bytes;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(E2E_CASES_DIR))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a case expects of one output file.
struct ExpectedFile {
    enum { content, untouched, anything } kind;
    std::string bytes;
};

class CaseTest : public testing::TestWithParam<std::string> {
protected:
    fs::path dir() const { return fs::path(E2E_CASES_DIR) / GetParam(); }

    std::string text_of(const char* name, const std::string& otherwise) const {
        return read_bytes(dir() / name).value_or(otherwise);
    }

    // The output at `path` (relative to the run directory).
    ExpectedFile expected_file(const fs::path& path) const {
        fs::path expected = dir() / "expected" / path;
        if (auto bytes = read_bytes(expected)) return {ExpectedFile::content, *bytes};
        if (auto hex = read_bytes(expected.string() + ".hex")) return {ExpectedFile::content, decode_hex(*hex)};
        std::vector<std::string> unchecked = lines_of(text_of("unchecked", ""));
        if (std::find(unchecked.begin(), unchecked.end(), path.generic_string()) != unchecked.end())
            return {ExpectedFile::anything, ""};
        // An input of that name stays as it was; no input means no file.
        return {ExpectedFile::untouched, ""};
    }
};

void check_output(const std::string& label, const compiler::OutputFile& got, const ExpectedFile& want) {
    switch (want.kind) {
    case ExpectedFile::content:
        EXPECT_TRUE(got.written) << label << " should be written";
        EXPECT_EQ(got.bytes, want.bytes) << label;
        break;
    case ExpectedFile::untouched: EXPECT_FALSE(got.written) << label << " should be left alone"; break;
    case ExpectedFile::anything: break;
    }
}

TEST_P(CaseTest, SameAsTheCommandLine) {
    std::vector<std::string> args = lines_of(text_of("args", "prog.c\n"));
    if (args.empty()) GTEST_SKIP() << "no argument: the API always has a name";
    std::string cwd = text_of("cwd", "");
    if (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
    const std::string& name = args[0];
    fs::path source_path = (fs::path(cwd) / name).lexically_normal();
    std::error_code error;
    fs::file_status source_status = fs::symlink_status(dir() / source_path, error);
    if (name.empty() || !fs::is_regular_file(source_status))
        GTEST_SKIP() << "the source is no plain file: the file system decides";

    compiler::Result r = compiler::compile_source(*read_bytes(dir() / source_path), name);
    const compiler::OutputFile* outputs[] = {&r.t3, &r.out, &r.lst};
    const std::string* names[] = {&r.t3_name, &r.out_name, &r.lst_name};
    std::vector<fs::path> paths;
    for (const std::string* output : names) {
        fs::path path = (fs::path(cwd) / *output).lexically_normal();
        fs::file_status status = fs::symlink_status(dir() / path, error);
        if (fs::exists(status) && !fs::is_regular_file(status))
            GTEST_SKIP() << path << " is no plain file: the file system decides";
        paths.push_back(path);
    }

    EXPECT_EQ(r.stdout_text, text_of("stdout", ""));
    int status = std::stoi(text_of("status", "0"));
    EXPECT_EQ(r.status, status == 255 ? -1 : status);
    for (std::size_t i = 0; i < paths.size(); ++i) check_output(paths[i].string(), *outputs[i], expected_file(paths[i]));
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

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
