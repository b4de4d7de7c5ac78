// Fuzz target: arbitrary bytes as an object file for the icode machine,
// loaded and run with a small step limit, with and without its trace.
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
    machines::RunResult result = machines::run_icode_bytes(std::span<const std::uint8_t>(data, size), "prog.out", options);
    check_run_result(result);
    return 0;
}
