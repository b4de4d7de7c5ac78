// End-to-end runner: every folder in E2E_CASES_DIR is one case, run as one
// test named after the folder. The real `compile` binary (COMPILE_BINARY) is
// started in a fresh temporary directory that holds copies of the case's
// input files; afterwards its standard output, exit status and every file in
// that directory are compared with the case's expectations.
//
// A case folder holds:
//   prog.c, ...   every other top-level entry is an input: regular files are
//                 copied byte for byte, sub-folders recursively, symbolic
//                 links as links (their target text is not changed)
//   args          optional: one argument per line, an empty line is an empty
//                 argument, an empty file means no argument; default "prog.c"
//   stdout        optional: the exact expected standard output (default empty)
//   status        optional: the expected exit status in decimal (default 0;
//                 -1 and 255 are the same)
//   expected/     optional: files that must exist afterwards with exactly this
//                 content; a name ending in ".hex" stands for the file without
//                 it, written as hexadecimal byte pairs (blanks and line ends
//                 ignored, "#" comments to the end of the line); sub-folders
//                 stand for sub-folders of the run directory
//   unchecked     optional: names (one per line, "/" for sub-folders) of files
//                 that may exist afterwards with any content
//   cwd           optional: a sub-folder of the run directory, created if
//                 needed, to start the compiler in (for arguments such as
//                 "../dir/x.c"); paths in expected/ and unchecked stay relative
//                 to the run directory
// After the run every expected file exists with its content, every input not
// named in expected/ is unchanged, every other file is named in unchecked, and
// standard error is empty. Standard output and standard error are captured
// into files beside, not inside, the run directory. Set E2E_KEEP=1 to keep the
// temporary directories of failing cases for inspection.
#include <gtest/gtest.h>

#include "text_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const special_names[] = {"args", "stdout", "status", "expected", "unchecked", "cwd"};

bool is_special(const std::string& name) {
    return std::find(std::begin(special_names), std::end(special_names), name) != std::end(special_names);
}

using e2e::read_file;
using e2e::split_lines;

// Decodes the hexadecimal notation of expected/*.hex; sets error on a
// malformed text.
std::string decode_hex(const std::string& text, std::string& error) {
    std::string bytes;
    int pending = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else {
            error = "bad character '" + std::string(1, c) + "' at offset " + std::to_string(i);
            return bytes;
        }
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<char>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0) error = "odd number of hexadecimal digits";
    return bytes;
}

// One entry of a directory tree: a regular file with its bytes, a symbolic
// link with its target text, or something else (a fifo, a socket...).
struct Entry {
    enum Kind { regular, symlink, other } kind;
    std::string content;
    bool operator==(const Entry&) const = default;
};

std::string describe_kind(const Entry& e) {
    switch (e.kind) {
    case Entry::regular: return "a file of " + std::to_string(e.content.size()) + " bytes";
    case Entry::symlink: return "a symbolic link to \"" + e.content + "\"";
    default: return "a special file";
    }
}

// Every non-directory entry below root, by its path relative to root with
// "/" between components. Symbolic links are never followed.
std::map<std::string, Entry> snapshot(const fs::path& root) {
    std::map<std::string, Entry> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        fs::file_status status = it->symlink_status();
        std::string name = it->path().lexically_relative(root).generic_string();
        if (fs::is_symlink(status)) {
            entries[name] = {Entry::symlink, fs::read_symlink(it->path()).string()};
        } else if (fs::is_directory(status)) {
            continue;
        } else if (fs::is_regular_file(status)) {
            entries[name] = {Entry::regular, read_file(it->path()).value_or("")};
        } else {
            entries[name] = {Entry::other, ""};
        }
    }
    return entries;
}

// Shows text the way a C string literal would, so that blanks, carriage
// returns and control bytes can be seen in a message.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string hex_bytes(const std::string& data, std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < data.size() && i < from + count; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(data[i]));
        out += buf;
    }
    return out.empty() ? "(end of file)" : out;
}

// The line of text that contains offset k, without its line end; at or past
// the end of the text, the unfinished last line if there is one.
std::string line_at(const std::string& text, std::size_t k) {
    if (k >= text.size()) {
        if (text.empty() || text.back() == '\n') return "(end of file)";
        k = text.size() - 1;
        std::size_t start = text.rfind('\n', k);
        start = start == std::string::npos ? 0 : start + 1;
        return quote(text.substr(start)) + " (end of file)";
    }
    std::size_t start = k == 0 ? std::string::npos : text.rfind('\n', k - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = text.find('\n', k);
    if (end == std::string::npos) end = text.size();
    return quote(text.substr(start, end - start));
}

// Empty when the two are equal; otherwise where they first differ, as byte
// offset and line, with the differing lines (text) or bytes (binary).
std::string difference(const std::string& expected, const std::string& actual, bool binary) {
    if (expected == actual) return "";
    std::size_t k = 0;
    while (k < expected.size() && k < actual.size() && expected[k] == actual[k]) ++k;
    std::size_t line = 1 + std::count(expected.begin(), expected.begin() + static_cast<long>(k), '\n');
    std::ostringstream out;
    out << "expected " << expected.size() << " bytes, got " << actual.size() << "; first difference at byte offset "
        << k;
    if (binary) {
        std::size_t from = k < 4 ? 0 : k - 4;
        out << "\n  expected bytes from offset " << from << ": " << hex_bytes(expected, from, 12)
            << "\n  actual bytes from offset   " << from << ": " << hex_bytes(actual, from, 12);
    } else {
        out << ", line " << line << "\n  expected line: " << line_at(expected, k)
            << "\n  actual line:   " << line_at(actual, k);
    }
    return out.str();
}

bool looks_binary(const std::string& a, const std::string& b) {
    auto binary = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) {
            unsigned char u = static_cast<unsigned char>(c);
            return u == 0 || u >= 0x80 || (u < 32 && u != '\n' && u != '\r' && u != '\t');
        });
    };
    return binary(a) || binary(b);
}

struct ExpectedFile {
    std::string content;
    bool binary;  // given in hexadecimal
};

struct CaseFiles {
    std::string name;
    fs::path dir;
    std::vector<std::string> args;
    std::string expected_stdout;
    int expected_status = 0;
    std::map<std::string, ExpectedFile> expected;
    std::set<std::string> unchecked;
    std::string cwd;
    std::vector<std::string> problems;  // a malformed case folder
};

CaseFiles load_case(const fs::path& dir) {
    CaseFiles c;
    c.name = dir.filename().string();
    c.dir = dir;
    if (auto args = read_file(dir / "args")) c.args = split_lines(*args);
    else c.args = {"prog.c"};
    c.expected_stdout = read_file(dir / "stdout").value_or("");
    if (auto status = read_file(dir / "status")) {
        char* end = nullptr;
        long value = std::strtol(status->c_str(), &end, 10);
        while (end && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')) ++end;
        if (end == status->c_str() || (end && *end != '\0')) c.problems.push_back("status is not a decimal number");
        c.expected_status = static_cast<int>(static_cast<unsigned long>(value) & 0xFFu);
    }
    if (auto unchecked = read_file(dir / "unchecked"))
        for (const std::string& line : split_lines(*unchecked))
            if (!line.empty()) c.unchecked.insert(line);
    if (auto cwd = read_file(dir / "cwd")) {
        std::vector<std::string> lines = split_lines(*cwd);
        if (lines.size() != 1 || lines[0].empty() || fs::path(lines[0]).is_absolute())
            c.problems.push_back("cwd must hold one relative path");
        else c.cwd = lines[0];
    }
    fs::path expected_dir = dir / "expected";
    if (fs::is_directory(expected_dir)) {
        for (auto it = fs::recursive_directory_iterator(expected_dir); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            std::string name = it->path().lexically_relative(expected_dir).generic_string();
            std::string content = read_file(it->path()).value_or("");
            bool binary = name.size() > 4 && name.compare(name.size() - 4, 4, ".hex") == 0;
            if (binary) {
                name.resize(name.size() - 4);
                std::string error;
                content = decode_hex(content, error);
                if (!error.empty()) c.problems.push_back("expected/" + name + ".hex: " + error);
            }
            if (c.expected.count(name)) c.problems.push_back("expected/ gives " + name + " twice");
            c.expected[name] = {content, binary};
        }
    }
    return c;
}

// Copies the case's inputs into run_dir.
void copy_inputs(const fs::path& case_dir, const fs::path& run_dir) {
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        std::string name = entry.path().filename().string();
        if (is_special(name)) continue;
        fs::file_status status = entry.symlink_status();
        fs::path target = run_dir / name;
        if (fs::is_symlink(status)) fs::copy_symlink(entry.path(), target);
        else if (fs::is_directory(status))
            fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        else if (fs::is_regular_file(status)) fs::copy_file(entry.path(), target);
    }
}

struct RunResult {
    bool started = false;
    bool timed_out = false;
    int exit_status = -1;  // 0 to 255 when the process exited
    int signal = 0;        // nonzero when a signal ended it
    std::string error;
};

// Runs the compiler with args in dir, standard input from /dev/null and the
// two output streams into the given files.
RunResult run_compiler(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out_path,
                       const fs::path& err_path) {
    RunResult result;
    std::vector<std::string> argv_text;
    argv_text.push_back(COMPILE_BINARY);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string dir_text = dir.string(), out_text = out_path.string(), err_text = err_path.string();

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (chdir(dir_text.c_str()) != 0) _exit(126);
        // A runaway compiler is stopped by its limits instead of filling the disk.
        struct rlimit file_limit = {64u << 20, 64u << 20};
        setrlimit(RLIMIT_FSIZE, &file_limit);
        execv(argv[0], argv.data());
        _exit(127);
    }
    result.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int wstatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.error = std::string("waitpid: ") + std::strerror(errno);
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.timed_out = true;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) result.exit_status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

std::string command_line(const std::vector<std::string>& args) {
    std::string text = "compile";
    for (const std::string& a : args) text += " " + quote(a);
    return text;
}

class Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Case, Matches) {
    const CaseFiles c = load_case(fs::path(E2E_CASES_DIR) / GetParam());
    for (const std::string& problem : c.problems) ADD_FAILURE() << "malformed case: " << problem;
    if (!c.problems.empty()) return;

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/compile-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr) << "mkdtemp: " << std::strerror(errno);
    const fs::path temp_root(buffer.data());
    const fs::path run_dir = temp_root / "run";
    fs::create_directory(run_dir);
    copy_inputs(c.dir, run_dir);
    fs::path start_dir = run_dir;
    if (!c.cwd.empty()) {
        start_dir = run_dir / c.cwd;
        fs::create_directories(start_dir);
    }
    const std::map<std::string, Entry> inputs = snapshot(run_dir);

    const RunResult run = run_compiler(c.args, start_dir, temp_root / "stdout", temp_root / "stderr");
    const std::string out = read_file(temp_root / "stdout").value_or("");
    const std::string err = read_file(temp_root / "stderr").value_or("");
    const std::map<std::string, Entry> after = snapshot(run_dir);

    std::vector<std::string> failures;
    auto fail = [&failures](const std::string& message) { failures.push_back(message); };
    if (!run.started) fail(run.error);
    else if (run.timed_out) fail("the compiler did not finish within 60 seconds");
    else if (run.signal != 0) fail("the compiler was killed by signal " + std::to_string(run.signal));
    else if (run.exit_status != c.expected_status)
        fail("exit status: expected " + std::to_string(c.expected_status) + ", got " +
             std::to_string(run.exit_status));

    if (std::string d = difference(c.expected_stdout, out, false); !d.empty())
        fail("stdout: " + d + "\n  whole stdout: " + quote(out));
    if (!err.empty()) fail("stderr is not empty:\n" + err);

    for (const auto& [name, want] : c.expected) {
        auto found = after.find(name);
        if (found == after.end()) {
            fail(name + ": missing (expected a file of " + std::to_string(want.content.size()) + " bytes)");
        } else if (found->second.kind != Entry::regular) {
            fail(name + ": is " + describe_kind(found->second) + ", not a regular file");
        } else {
            const std::string& got = found->second.content;
            std::string d = difference(want.content, got, want.binary || looks_binary(want.content, got));
            if (!d.empty()) fail(name + ": " + d);
        }
    }
    for (const auto& [name, entry] : after) {
        if (c.expected.count(name)) continue;
        auto input = inputs.find(name);
        if (input != inputs.end()) {
            const Entry& was = input->second;
            if (entry == was) continue;
            if (entry.kind != was.kind || entry.kind != Entry::regular)
                fail("input " + name + " changed: was " + describe_kind(was) + ", is " + describe_kind(entry));
            else
                fail("input " + name + " changed: " +
                     difference(was.content, entry.content, looks_binary(was.content, entry.content)));
        } else if (!c.unchecked.count(name)) {
            std::string start = entry.kind == Entry::regular ? ", starting " + quote(entry.content.substr(0, 60)) : "";
            fail("unexpected file " + name + ": " + describe_kind(entry) + start);
        }
    }
    for (const auto& [name, entry] : inputs) {
        if (!after.count(name) && !c.expected.count(name))
            fail("input " + name + " was removed (it was " + describe_kind(entry) + ")");
    }

    if (!failures.empty()) {
        std::string message = "case " + c.name + ": " + command_line(c.args);
        if (!c.cwd.empty()) message += " (started in " + c.cwd + ")";
        for (const std::string& f : failures) message += "\n- " + f;
        ADD_FAILURE() << message;
    }
    const bool failed = !failures.empty();
    const char* keep = std::getenv("E2E_KEEP");
    if (failed && keep && *keep && std::strcmp(keep, "0") != 0) {
        std::printf("kept the run directory of %s in %s\n", c.name.c_str(), temp_root.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(temp_root, ec);
    }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(e2e, Case, ::testing::ValuesIn(e2e::case_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Case);

}  // namespace
