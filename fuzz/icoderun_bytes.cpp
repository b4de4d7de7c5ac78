// Fuzz target: arbitrary bytes as an object file for the icode machine,
// loaded and run with a small step limit, with and without its trace.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "machines/icode_machine.h"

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
    machines::RunResult result = machines::run_icode_bytes(std::span<const std::uint8_t>(data, size), "prog.out", options);
    // Every run ends in one of the machine's statuses, with an error line
    // exactly when it did not stop by itself.
    if (result.status < machines::status_stopped || result.status > machines::status_bad_jump) std::abort();
    if ((result.status == machines::status_stopped) != result.error.empty()) std::abort();
    return 0;
}
