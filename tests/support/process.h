// Running a real program from a test: argv[0] is started in a directory with
// standard input from /dev/null; its standard output and error go to files in
// a private temporary directory (never inside the directory it runs in) and
// come back as bytes. A run that does not end within the timeout is killed;
// every file the program writes is limited to 64 MiB, so that a runaway run
// stops instead of filling the disk.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace support {

// How a run ended.
enum class Ending {
    not_started,  // fork or the capture files failed; see `error`
    exited,       // the program called exit; see `status`
    signalled,    // a signal ended it; see `signal`
    timed_out,    // it was killed at the timeout
};

struct ProcessResult {
    Ending ending = Ending::not_started;
    // The exit status (0 to 255) when it exited, 128 + the signal when a
    // signal ended it, otherwise -1.
    int status = -1;
    int signal = 0;
    std::string out, err;
    std::string error;  // why it did not start
    bool exited() const { return ending == Ending::exited; }
};

struct ProcessOptions {
    // None: wait as long as it takes.
    std::optional<std::chrono::seconds> timeout = std::chrono::seconds(60);
};

// Starts argv[0] (a path, not searched for) with the arguments argv in the
// directory dir and waits for it to end. An exec that fails ends the child
// with status 127, a failed redirection or chdir with 126.
ProcessResult run_process(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                          const ProcessOptions& options = {});

}  // namespace support
