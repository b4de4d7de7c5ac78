// End-to-end cases of t3run and icoderun: one test per folder of cases/.
//
// A case folder holds its input files (a name ending in ".hex" stands for
// the file without it, made of the hexadecimal pairs written in it; "#"
// starts a comment), and optionally:
//   cmd     the tool and its arguments, one per line; without it the tool
//           that fits the input prog.t3 or prog.out, given that one file;
//   stdout  the exact standard output (none: empty);
//   stderr  the exact standard error (none: empty);
//   status  the exit status in decimal (none: 0).
// The tool runs in a fresh temporary directory holding only the inputs;
// afterwards the directory must hold exactly the inputs, unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace {

const std::string cases_dir = MACHINE_CASES_DIR;

std::string read_or_empty(const std::string& path) { return support::read_file(path).value_or(""); }

// The failure message of two outputs that differ.
std::string first_difference(const std::string& want, const std::string& got) {
    return support::difference(want, got, support::looks_binary(want, got));
}

const std::vector<std::string> control_files = {"cmd", "stdout", "stderr", "status"};

class MachineCase : public testing::TestWithParam<std::string> {};

TEST_P(MachineCase, Runs) {
    const std::string src = cases_dir + "/" + GetParam();
    support::TempDir temp("machine-case");
    const std::string dir = temp.path();

    std::map<std::string, std::string> inputs;
    for (const auto& name : support::list_dir(src, support::Entries::files)) {
        if (std::find(control_files.begin(), control_files.end(), name) != control_files.end()) continue;
        std::string bytes = read_or_empty(src + "/" + name);
        std::string target = name;
        if (target.size() > 4 && target.ends_with(".hex")) {
            target.resize(target.size() - 4);
            std::string error;
            bytes = support::decode_hex(bytes, error);
            ASSERT_EQ(error, "") << name;
        }
        inputs[target] = bytes;
        support::write_file(dir + "/" + target, bytes);
    }

    std::vector<std::string> command;
    if (std::optional<std::string> cmd = support::read_file(src + "/cmd")) {
        command = support::split_lines(*cmd);
    } else if (inputs.count("prog.t3")) {
        command = {"t3run", "prog.t3"};
    } else {
        command = {"icoderun", "prog.out"};
    }
    ASSERT_FALSE(command.empty());
    if (command[0] == "t3run")
        command[0] = T3RUN_BINARY;
    else if (command[0] == "icoderun")
        command[0] = ICODERUN_BINARY;
    else
        FAIL() << "cmd must name t3run or icoderun, not " << command[0];

    support::ProcessResult r = support::run_process(dir, command, {.timeout = std::nullopt});
    std::string status_text = read_or_empty(src + "/status");
    int want_status = status_text.empty() ? 0 : std::stoi(status_text);
    std::string want_out = read_or_empty(src + "/stdout");
    std::string want_err = read_or_empty(src + "/stderr");

    EXPECT_EQ(r.status, want_status);
    EXPECT_EQ(r.out, want_out) << "stdout: " << first_difference(want_out, r.out);
    EXPECT_EQ(r.err, want_err) << "stderr: " << first_difference(want_err, r.err);

    std::vector<std::string> left = support::list_dir(dir, support::Entries::files);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : inputs) names.push_back(name);
    EXPECT_EQ(left, names) << "the tool must create or remove no file";
    for (const auto& [name, bytes] : inputs)
        EXPECT_EQ(read_or_empty(dir + "/" + name), bytes) << name << " changed";
}

std::string case_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Cases, MachineCase,
                         testing::ValuesIn(support::list_dir(cases_dir, support::Entries::folders)), case_name);

}  // namespace
