// The helpers of run_support.h. The in-process compile changes into the
// directory and points file descriptor 1 at a file while compile_main runs,
// then puts both back; the tests run one at a time in their process.
#include "run_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>

#include "driver/driver.h"
#include "machines/icode_machine.h"
#include "machines/t3.h"

namespace fs = std::filesystem;

namespace runtest {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "compile-run-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Compiled compile_source(const TempDir& dir, const std::string& source) {
    write_file(dir.file("prog.c"), source);
    Compiled c;
    fs::path back = fs::current_path();
    fs::current_path(dir.path());

    std::fflush(stdout);
    int saved = dup(1);
    int capture = open("compile.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved < 0 || capture < 0) throw std::runtime_error("cannot capture standard output");
    dup2(capture, 1);
    close(capture);
    const char* argv[] = {"compile", "prog.c", nullptr};
    c.status = compile_main(2, argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);

    fs::current_path(back);
    read_file(dir.file("compile.stdout"), c.stdout_text);
    read_file(dir.file("prog.out"), c.object);
    read_file(dir.file("prog.t3"), c.assembly);
    return c;
}

machines::RunResult run_object(const std::string& object, std::uint64_t step_limit) {
    machines::RunOptions options;
    options.step_limit = step_limit;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(object.data()), object.size());
    return machines::run_icode_bytes(bytes, "prog.out", options);
}

machines::RunResult run_assembly(const std::string& assembly, std::uint64_t step_limit) {
    machines::RunOptions options;
    options.step_limit = step_limit;
    return machines::run_t3_text(assembly, "prog.t3", options);
}

ProcessResult run_process(const std::string& dir, const std::vector<std::string>& argv) {
    TempDir capture;
    std::string out_path = capture.file("stdout"), err_path = capture.file("stderr");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    ProcessResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    read_file(out_path, r.out);
    read_file(err_path, r.err);
    return r;
}

}  // namespace runtest
