// Fuzz target: arbitrary bytes as the source file, through the whole
// compile with all three outputs written as real files and checked: the
// one target that goes through the command line (compile_main) and the
// file system.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_workspace("fuzz-compile-bytes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::compile_and_check(data, size);
    return 0;
}
