// run_process of process.h: fork, redirect and exec in the child (only
// async-signal-safe calls between fork and exec), then in the parent a
// waitpid poll every 2 ms until the child ends or the timeout passes.
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "support/files.h"

namespace fs = std::filesystem;

namespace support {

namespace {

constexpr rlim_t file_size_limit = rlim_t{64} << 20;

// The child: standard input from /dev/null, the two output streams into the
// capture files, then exec. Never returns.
[[noreturn]] void start_child(const std::string& dir, const std::string& out_path, const std::string& err_path,
                              std::vector<char*>& argv) {
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    struct rlimit limit = {file_size_limit, file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for the child; kills it at the deadline. Fills ending, status and
// signal of result.
void wait_for(pid_t pid, const ProcessOptions& options, ProcessResult& result) {
    auto deadline = std::chrono::steady_clock::now() + options.timeout.value_or(std::chrono::seconds(0));
    int wstatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, options.timeout ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.error = std::string("waitpid: ") + std::strerror(errno);
            return;
        }
        if (options.timeout && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.ending = Ending::timed_out;
            return;
        }
        if (options.timeout) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) {
        result.ending = Ending::exited;
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.ending = Ending::signalled;
        result.signal = WTERMSIG(wstatus);
        result.status = 128 + result.signal;
    }
}

}  // namespace

ProcessResult run_process(const fs::path& dir, const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    if (argv.empty()) {
        result.error = "no program to run";
        return result;
    }
    TempDir capture("compile-capture");
    const std::string out_path = capture.file("stdout"), err_path = capture.file("stderr");
    const std::string dir_text = dir.string();
    std::vector<std::string> argv_text = argv;
    std::vector<char*> args;
    for (std::string& a : argv_text) args.push_back(a.data());
    args.push_back(nullptr);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) start_child(dir_text, out_path, err_path, args);
    wait_for(pid, options, result);
    result.out = read_file(out_path).value_or("");
    result.err = read_file(err_path).value_or("");
    return result;
}

}  // namespace support
