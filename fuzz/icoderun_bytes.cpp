// Fuzz target: arbitrary bytes as an object file for the icode machine,
// loaded and run with a small step limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "machines/icode_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machines::RunOptions options;
    options.step_limit = 20000;
    machines::RunResult result = machines::run_icode_bytes(std::span<const std::uint8_t>(data, size), "prog.out", options);
    // Every run ends in one of the machine's statuses, with an error line
    // exactly when it did not stop by itself.
    if (result.status < machines::status_stopped || result.status > machines::status_bad_jump) std::abort();
    if ((result.status == machines::status_stopped) != result.error.empty()) std::abort();
    return 0;
}
