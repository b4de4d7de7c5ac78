// Fuzz target, structure-aware: the bytes become a valid program (see
// program_generator.h), which goes through the whole compile with its three
// outputs checked. For half of the inputs (by the last byte) both run tools
// then run the outputs with a small step limit, so that they too see the
// compiler's real output and not only arbitrary bytes (when they are built
// in, FUZZ_WITH_MACHINES).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/program_generator.h"
#ifdef FUZZ_WITH_MACHINES
#include "machines/icode_machine.h"
#include "machines/t3.h"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_workspace("fuzz-compile-program");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string program = fuzz::generate_program(data, size);
    int status = fuzz::compile_and_check(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
#ifdef FUZZ_WITH_MACHINES
    if (status != 0 || size == 0 || (data[size - 1] & 1) == 0) return 0;
    machines::RunOptions options;
    options.step_limit = 5000;
    std::string t3 = fuzz::read_file("prog.t3");
    machines::run_t3_text(t3, "prog.t3", options);
    std::string out = fuzz::read_file("prog.out");
    machines::run_icode_bytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()), "prog.out",
        options);
#else
    (void)status;
#endif
    return 0;
}
