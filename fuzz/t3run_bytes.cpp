// Fuzz target: arbitrary bytes as an assembly text for the target-machine
// simulator, loaded and run with a small step limit, with and without its trace.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machines/t3.h"

namespace {
std::FILE* null_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    null_file = std::fopen("/dev/null", "w");
    return null_file != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machines::RunOptions options;
    options.step_limit = 20000;
    // One input in three (by its length) runs with the trace on (and fewer
    // steps, as each writes a line), one in three with the output going to a
    // file as it is printed.
    if (size % 3 == 1) {
        options.trace = null_file;
        options.step_limit = 2000;
    }
    if (size % 3 == 2) options.out = null_file;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    machines::RunResult result = machines::run_t3_text(text, "prog.t3", options);
    // Every run ends in one of the machine's statuses, with an error line
    // exactly when it did not stop by itself.
    if (result.status < machines::status_stopped || result.status > machines::status_bad_jump) std::abort();
    if ((result.status == machines::status_stopped) != result.error.empty()) std::abort();
    return 0;
}
