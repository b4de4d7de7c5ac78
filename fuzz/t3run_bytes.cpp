// Fuzz target: arbitrary bytes as an assembly text for the target-machine
// simulator, loaded and run with a small step limit, with and without its
// trace, and stepped one instruction at a time through a restored snapshot.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/machine_run.h"
#include "machines/t3.h"

namespace {
std::FILE* null_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    null_file = std::fopen("/dev/null", "w");
    return null_file != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machines::RunOptions options = fuzz_run_options(size, null_file);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    machines::RunResult result = machines::run_t3_text(text, "prog.t3", options);
    check_run_result(result);
    machines::T3Program program;
    machines::RunResult failed;
    if (!options.out && machines::load_t3(text, "prog.t3", program, failed))
        check_steps_replay<machines::T3State>(program, options.step_limit, size % 64, result,
                                              [](const auto& p, auto& s, std::uint64_t limit) {
                                                  machines::step_t3(p, s, limit);
                                              });
    return 0;
}
