// The command line: `compile source`. Checks the arguments, derives the
// output names, refuses to overwrite the source, reads it, and runs one
// compile (driver/compilation.h) whose outputs it creates as files in the
// order <base>.t3, <base>.out, <base>.lst, each when the compile reaches
// it; then prints the messages and returns the exit status.
#pragma once

#include <cstddef>

namespace compiler {

constexpr std::size_t path_capacity = 4096;  // the platform's longest path, with its NUL

// Cuts `arg` to its base name in `base` (of `capacity` bytes, which must
// exceed strlen(arg)): a leading run of "./" and "../" components stays;
// of the rest, leading dots are skipped and the name ends at the next dot.
// A rest made only of dots, or empty, stays whole.
void cut_base_name(const char* arg, char* base, std::size_t capacity);

// Compiles as `compile source` does; returns the exit status (0 or -1).
int compile_main(int argc, const char* const* argv);

}  // namespace compiler
