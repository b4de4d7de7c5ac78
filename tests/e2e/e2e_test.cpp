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
//                 (for a few large cases the test builds these files from
//                 the pattern they check instead, see derived_cases.h)
//   unchecked     optional: names (one per line, "/" for sub-folders) of files
//                 that may exist afterwards with any content
//   cwd           optional: a sub-folder of the run directory, created if
//                 needed, to start the compiler in (for arguments such as
//                 "../dir/x.c"); paths in expected/ and unchecked stay relative
//                 to the run directory
// After the run every expected file exists with its content, every input not
// named in expected/ is unchanged, every other file is named in unchecked, and
// standard error is empty. Standard output and standard error are captured
// outside the run directory (support/process.h). Set E2E_KEEP=1 to keep the
// temporary directories of failing cases for inspection.
#include <gtest/gtest.h>

#include "case_folders.h"
#include "derived_cases.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using support::describe;
using support::difference;
using support::looks_binary;
using support::quote;
using support::read_file;
using support::split_lines;
using support::Tree;
using support::TreeEntry;

// Every non-directory entry below root (directories are left out: the
// compiler makes none, and the inputs' own come back with their files).
Tree snapshot(const fs::path& root) {
    Tree entries = support::list_tree(root);
    std::erase_if(entries, [](const auto& item) { return item.second.kind == TreeEntry::Kind::directory; });
    return entries;
}

using e2e::ExpectedFile;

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

// Adds the expected files that the test builds for this case (derived_cases.h),
// after checking that prog.c is the source they are built for.
void add_derived(CaseFiles& c) {
    const e2e::DerivedCase* derived = e2e::derived_case(c.name);
    if (derived == nullptr) return;
    if (read_file(c.dir / "prog.c") != derived->source)
        c.problems.push_back("prog.c is not the source its derived expectations are built for");
    for (const auto& [name, file] : derived->files) {
        if (c.expected.count(name)) c.problems.push_back("expected/ gives " + name + ", which the test builds");
        c.expected[name] = file;
    }
}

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
                content = support::decode_hex(content, error);
                if (!error.empty()) c.problems.push_back("expected/" + name + ".hex: " + error);
            }
            if (c.expected.count(name)) c.problems.push_back("expected/ gives " + name + " twice");
            c.expected[name] = {content, binary};
        }
    }
    add_derived(c);
    return c;
}

std::string command_line(const std::vector<std::string>& args) {
    std::string text = "compile";
    for (const std::string& a : args) text += " " + quote(a);
    return text;
}

// The failures of the exit status, the two output streams and the run
// directory after the run, one message each.
std::vector<std::string> check_run(const CaseFiles& c, const support::ProcessResult& run, const Tree& inputs,
                                   const Tree& after) {
    std::vector<std::string> failures;
    auto fail = [&failures](const std::string& message) { failures.push_back(message); };
    if (run.ending == support::Ending::not_started) fail(run.error);
    else if (run.ending == support::Ending::timed_out) fail("the compiler did not finish within 60 seconds");
    else if (run.ending == support::Ending::signalled)
        fail("the compiler was killed by signal " + std::to_string(run.signal));
    else if (run.status != c.expected_status)
        fail("exit status: expected " + std::to_string(c.expected_status) + ", got " + std::to_string(run.status));

    if (std::string d = difference(c.expected_stdout, run.out, false); !d.empty())
        fail("stdout: " + d + "\n  whole stdout: " + quote(run.out));
    if (!run.err.empty()) fail("stderr is not empty:\n" + run.err);

    for (const auto& [name, want] : c.expected) {
        auto found = after.find(name);
        if (found == after.end()) {
            fail(name + ": missing (expected a file of " + std::to_string(want.content.size()) + " bytes)");
        } else if (found->second.kind != TreeEntry::Kind::file) {
            fail(name + ": is " + describe(found->second) + ", not a regular file");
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
            const TreeEntry& was = input->second;
            if (entry == was) continue;
            if (entry.kind != was.kind || entry.kind != TreeEntry::Kind::file)
                fail("input " + name + " changed: was " + describe(was) + ", is " + describe(entry));
            else
                fail("input " + name + " changed: " +
                     difference(was.content, entry.content, looks_binary(was.content, entry.content)));
        } else if (!c.unchecked.count(name)) {
            std::string start =
                entry.kind == TreeEntry::Kind::file ? ", starting " + quote(entry.content.substr(0, 60)) : "";
            fail("unexpected file " + name + ": " + describe(entry) + start);
        }
    }
    for (const auto& [name, entry] : inputs) {
        if (!after.count(name) && !c.expected.count(name))
            fail("input " + name + " was removed (it was " + describe(entry) + ")");
    }
    return failures;
}

class Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Case, Matches) {
    const CaseFiles c = load_case(fs::path(E2E_CASES_DIR) / GetParam());
    for (const std::string& problem : c.problems) ADD_FAILURE() << "malformed case: " << problem;
    if (!c.problems.empty()) return;

    support::TempDir temp("compile-e2e");
    const fs::path run_dir = fs::path(temp.path()) / "run";
    fs::create_directory(run_dir);
    e2e::copy_inputs(c.dir, run_dir);
    fs::path start_dir = run_dir;
    if (!c.cwd.empty()) {
        start_dir = run_dir / c.cwd;
        fs::create_directories(start_dir);
    }
    const Tree inputs = snapshot(run_dir);
    std::vector<std::string> argv{COMPILE_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const support::ProcessResult run = support::run_process(start_dir, argv);
    const std::vector<std::string> failures = check_run(c, run, inputs, snapshot(run_dir));

    if (failures.empty()) return;
    std::string message = "case " + c.name + ": " + command_line(c.args);
    if (!c.cwd.empty()) message += " (started in " + c.cwd + ")";
    for (const std::string& f : failures) message += "\n- " + f;
    ADD_FAILURE() << message;
    const char* keep = std::getenv("E2E_KEEP");
    if (keep && *keep && std::strcmp(keep, "0") != 0) {
        temp.keep();
        std::printf("kept the run directory of %s in %s\n", c.name.c_str(), temp.path().c_str());
    }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// A derived case whose folder is gone would be checked by nothing.
TEST(DerivedCases, EachNamesACaseFolder) {
    const std::vector<std::string> folders = e2e::case_names();
    for (const std::string& name : e2e::derived_case_names())
        EXPECT_TRUE(std::find(folders.begin(), folders.end(), name) != folders.end()) << name;
}

INSTANTIATE_TEST_SUITE_P(e2e, Case, ::testing::ValuesIn(e2e::case_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Case);

}  // namespace
