// Fuzz target: arbitrary bytes as an assembly text for the target-machine
// simulator, loaded and run with a small step limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "machines/t3.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machines::RunOptions options;
    options.step_limit = 20000;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    machines::RunResult result = machines::run_t3_text(text, "prog.t3", options);
    // Every run ends in one of the machine's statuses, with an error line
    // exactly when it did not stop by itself.
    if (result.status < machines::status_stopped || result.status > machines::status_bad_jump) std::abort();
    if ((result.status == machines::status_stopped) != result.error.empty()) std::abort();
    return 0;
}
