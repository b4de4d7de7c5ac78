// Labels of the written assembly: every label that a jump or a call names
// must be defined by a label line of the same file, except label_0, which
// names a function that is called but never defined. The compiler is run on
// the source of every case folder in E2E_CASES_DIR (with the case's own
// arguments and inputs, in a fresh temporary directory) and on a few extra
// programs whose last statement is an `if` or `while` that ends in returns.
// Each .t3 file that the run creates or changes is read line by line:
//   ":label_N " and ":skip_N" lines define a label (each at most once);
//   an instruction line whose mnemonic is "jmp" or "jal" names its last word.
// Input .t3 files that the run leaves as they were are not looked at.
#include <gtest/gtest.h>

#include "case_folders.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file, empty when it cannot be read.
std::string read_whole(const fs::path& path) { return support::read_file(path).value_or(""); }

using support::split_lines;

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool is_label_name(const std::string& name, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(n), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every fault of the labels of one assembly text, one message each; empty
// when every named label is defined once.
std::vector<std::string> label_faults(const std::string& text) {
    std::vector<std::string> faults;
    std::map<std::string, int> defined;                     // name -> line number
    std::vector<std::pair<std::string, int>> named;         // name, line number
    std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        int number = static_cast<int>(i) + 1;
        if (!line.empty() && line[0] == ':') {
            std::string name = line.substr(1);
            // A position label carries one blank before the line end, a skip label none.
            bool position = name.size() > 1 && name.back() == ' ' && is_label_name(name.substr(0, name.size() - 1), "label_");
            bool skip = is_label_name(name, "skip_");
            if (!position && !skip)
                faults.push_back("line " + std::to_string(number) + ": malformed label line \"" + line + "\"");
            // Still a definition, so that a malformed line is reported once.
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (defined.count(name))
                faults.push_back("line " + std::to_string(number) + ": " + name + " defined again (first on line " +
                                 std::to_string(defined[name]) + ")");
            else defined[name] = number;
            continue;
        }
        if (line.compare(0, 3, "   ") != 0) continue;  // directives, diagnostics
        std::vector<std::string> words = words_of(line);
        if (words.size() < 2 || (words[0] != "jmp" && words[0] != "jal")) continue;
        const std::string& target = words.back();
        if (words[0] == "jal" && target == "label_0") continue;  // a function that is never defined
        named.emplace_back(target, number);
    }
    for (const auto& [name, number] : named)
        if (!defined.count(name))
            faults.push_back("line " + std::to_string(number) + ": " + name + " is named but never defined");
    return faults;
}

// The regular files below root by relative path, with their bytes.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& [name, entry] : support::list_tree(root))
        if (entry.kind == support::TreeEntry::Kind::file) files[name] = entry.content;
    return files;
}

// Runs the compiler with args in dir; returns its exit status, or -1 when it
// did not exit normally within a minute.
int run_compile(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{COMPILE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    support::ProcessResult run = support::run_process(dir, argv);
    return run.exited() ? run.status : -1;
}

// Checks every .t3 file below dir that differs from the same file in before
// (or is new); reports each fault as a test failure.
void check_written_assembly(const fs::path& dir, const std::map<std::string, std::string>& before) {
    for (const auto& [name, content] : files_below(dir)) {
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".t3") != 0) continue;
        auto old = before.find(name);
        if (old != before.end() && old->second == content) continue;
        for (const std::string& fault : label_faults(content)) ADD_FAILURE() << name << ": " << fault;
    }
}

std::string test_name_of(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST(LabelsFaults, FindsUndefinedDuplicateAndMalformedLabels) {
    // The checker itself: each of these texts holds exactly one fault.
    const char* const faulty[] = {
        "   jmp always label_9\n:label_8 \n",       // named, defined elsewhere
        "   jmp  eq label_4\n",                       // never defined
        "   jmp  ge skip_2\n:skip_1\n",               // skip label never defined
        "   jal  rads label_7\n",                      // a call of a position without a label line
        ":label_3 \n:label_3 \n   jmp always label_3\n",  // defined twice
        ":label_3\n   jmp always label_3\n",          // position label without its blank
        ":skip_2 \n   jmp  lt skip_2\n",              // skip label with a blank
    };
    for (const char* text : faulty) EXPECT_EQ(label_faults(text).size(), 1u) << text;
    const char* const sound =
        "   jal  rads label_0\n"          // a function never defined
        "   ;; ---- 3:   jmp always label_77\n"  // a source line that looks like a jump
        "   ;; ---- Jz 46\n"
        "   jmp  neq skip_4\n"
        ":skip_4\n"
        ":label_46 \n"
        "   jmp always label_46\n";
    EXPECT_TRUE(label_faults(sound).empty());
}

class LabelsInCase : public ::testing::TestWithParam<std::string> {};

TEST_P(LabelsInCase, EveryNamedLabelIsDefined) {
    fs::path case_dir = fs::path(E2E_CASES_DIR) / GetParam();
    support::TempDir run("compile-labels");
    e2e::copy_inputs(case_dir, run.path());
    std::vector<std::string> args{"prog.c"};
    if (fs::exists(case_dir / "args")) args = split_lines(read_whole(case_dir / "args"));
    fs::path start(run.path());
    if (fs::exists(case_dir / "cwd")) {
        std::vector<std::string> cwd = split_lines(read_whole(case_dir / "cwd"));
        ASSERT_EQ(cwd.size(), 1u);
        start /= cwd[0];
        fs::create_directories(start);
    }
    std::map<std::string, std::string> before = files_below(run.path());
    run_compile(args, start);
    check_written_assembly(run.path(), before);
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelsInCase, ::testing::ValuesIn(e2e::case_names()), test_name_of);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LabelsInCase);

// Programs whose last statement ends in returns, so that a jump of the body
// lands right after the last instruction written for the source.
const char* const programs_ending_in_returns[] = {
    "main() { print(f(2)); }\nf(n) { if (n) return 1; }\n",
    "main() { f(1); }\nf(n) { if (n) { if (n < 2) return; else return; } }\n",
    "main() { print(g(3)); }\n"
    "g(n) { while (n) { if (n == 1) return n; n = n - 1; } if (n > 5) return 2; else return 3; }\n",
    "main() { if (1) return 5; }\n",
    "main() { while (1) return; }\n",
    "main() { if (1) return; else ; }\n",
    "f(a) { if (a) return a; else if (a < 0) return 0 - a; else return; }\n",
};

class LabelsInProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(LabelsInProgram, EveryNamedLabelIsDefined) {
    support::TempDir run("compile-labels");
    support::write_file(run.file("prog.c"), GetParam());
    ASSERT_EQ(run_compile({"prog.c"}, run.path()), 0) << GetParam();
    std::string assembly = read_whole(run.file("prog.t3"));
    ASSERT_FALSE(assembly.empty());
    for (const std::string& fault : label_faults(assembly)) ADD_FAILURE() << fault << "\n" << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelsInProgram, ::testing::ValuesIn(programs_ending_in_returns));

}  // namespace
