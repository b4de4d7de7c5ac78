// Fuzz target: arbitrary bytes as an object file for the icode machine,
// loaded and run with a small step limit, with and without its trace, and
// stepped one instruction at a time through a restored snapshot.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/machine_run.h"
#include "machines/icode_machine.h"

namespace {
std::FILE* null_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    null_file = std::fopen("/dev/null", "w");
    return null_file != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machines::RunOptions options = fuzz_run_options(size, null_file);
    const std::span<const std::uint8_t> bytes(data, size);
    machines::RunResult result = machines::run_icode_bytes(bytes, "prog.out", options);
    check_run_result(result);
    machines::IcodeProgram program;
    machines::RunResult failed;
    if (!options.out && machines::load_icode(bytes, "prog.out", program, failed))
        check_steps_replay<machines::IcodeState>(program, options.step_limit, size % 64, result,
                                                 [](const auto& p, auto& s, std::uint64_t limit) {
                                                     machines::step_icode(p, s, limit);
                                                 });
    return 0;
}
