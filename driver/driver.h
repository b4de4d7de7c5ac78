// The compiler driver: checks the command line, derives the output names,
// runs the passes in their fixed order and turns the outcome into the exit
// status. Every table is reset at the start, so one process can compile
// many times.
#pragma once

#include <cstddef>

constexpr std::size_t path_capacity = 4096;  // the platform's longest path, with its NUL
constexpr std::size_t name_room = path_capacity + 4;  // room for an extension

// Cuts `arg` to its base name in `base` (of `capacity` bytes, which must
// exceed strlen(arg)): a leading run of "./" and "../" components stays;
// of the rest, leading dots are skipped and the name ends at the next dot.
// A rest made only of dots, or empty, stays whole.
void cut_base_name(const char* arg, char* base, std::size_t capacity);

// Empties every table and counter of the compiler and closes any output.
void reset_compiler();

// Compiles as `compile source` does; returns the exit status (0 or -1).
int compile_main(int argc, const char* const* argv);
