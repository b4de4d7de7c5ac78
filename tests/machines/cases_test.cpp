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
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string cases_dir = MACHINE_CASES_DIR;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string read_or_empty(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> list_dir(const std::string& dir, bool folders) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat st {};
            if (stat((dir + "/" + n).c_str(), &st) != 0) continue;
            if (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string from_hex(const std::string& text) {
    std::string bytes, digits;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// Where two texts first differ, for the failure message.
std::string first_difference(const std::string& want, const std::string& got) {
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    std::size_t line = 1 + static_cast<std::size_t>(std::count(want.begin(), want.begin() + static_cast<long>(i), '\n'));
    auto line_at = [](const std::string& s, std::size_t at) {
        std::size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
        b = b == std::string::npos || at == 0 ? 0 : b + 1;
        std::size_t e = s.find('\n', b);
        return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
    };
    return "first difference at byte " + std::to_string(i) + ", line " + std::to_string(line) +
           "\n  expected: " + line_at(want, i) + "\n  actual:   " + line_at(got, i);
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome run_in(const std::string& dir, const std::vector<std::string>& command) {
    std::string out_path = dir + ".stdout", err_path = dir + ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = read_or_empty(out_path);
    r.err = read_or_empty(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return r;
}

const std::vector<std::string> control_files = {"cmd", "stdout", "stderr", "status"};

class MachineCase : public testing::TestWithParam<std::string> {};

TEST_P(MachineCase, Runs) {
    const std::string src = cases_dir + "/" + GetParam();
    char pattern[] = "/tmp/machine_case_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    std::map<std::string, std::string> inputs;
    for (const auto& name : list_dir(src, false)) {
        if (std::find(control_files.begin(), control_files.end(), name) != control_files.end()) continue;
        std::string bytes = read_or_empty(src + "/" + name);
        std::string target = name;
        if (target.size() > 4 && target.ends_with(".hex")) {
            target.resize(target.size() - 4);
            bytes = from_hex(bytes);
        }
        inputs[target] = bytes;
        write_file(dir + "/" + target, bytes);
    }

    std::vector<std::string> command;
    std::string cmd;
    if (read_file(src + "/cmd", cmd)) {
        command = lines_of(cmd);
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

    Outcome r = run_in(dir, command);
    std::string status_text = read_or_empty(src + "/status");
    int want_status = status_text.empty() ? 0 : std::stoi(status_text);
    std::string want_out = read_or_empty(src + "/stdout");
    std::string want_err = read_or_empty(src + "/stderr");

    EXPECT_EQ(r.status, want_status);
    EXPECT_EQ(r.out, want_out) << "stdout: " << first_difference(want_out, r.out);
    EXPECT_EQ(r.err, want_err) << "stderr: " << first_difference(want_err, r.err);

    std::vector<std::string> left = list_dir(dir, false);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : inputs) names.push_back(name);
    EXPECT_EQ(left, names) << "the tool must create or remove no file";
    for (const auto& [name, bytes] : inputs)
        EXPECT_EQ(read_or_empty(dir + "/" + name), bytes) << name << " changed";

    for (const auto& name : left) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

std::string case_name(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Cases, MachineCase, testing::ValuesIn(list_dir(cases_dir, true)), case_name);

}  // namespace
