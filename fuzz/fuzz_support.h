// What the fuzz targets share. For the compile through the command line: a
// private working directory on a memory file system that every compile of
// the process uses, standard output captured in a file there (the compiler
// prints its messages on it; the file is emptied before every compile, so
// nothing reaches the fuzzer's own output), and the check that a compile
// left its three output files in a state it may leave them in. For the
// compile in memory: the same checks on the outputs it returns.
//
// Plain C++ with no fuzzing library of its own, so that the same targets
// build with clang's libFuzzer and, for the corpus replay, with g++ and a
// small main (replay_main.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/api.h"

namespace fuzz {

// The fixed name of the source file; its outputs are prog.t3, prog.out and
// prog.lst in the same directory.
inline constexpr const char* source_name = "prog.c";

// Once per process: makes a fresh directory <tmpfs>/<tag>-<pid>, enters it,
// removes it again at exit, and sends standard output to stdout.txt there.
void enter_workspace(const char* tag);

// Writes `size` bytes to `path`, replacing it; aborts when that fails.
void write_file(const char* path, const std::uint8_t* data, std::size_t size);
void write_file(const char* path, const std::string& text);

// The whole file, or an empty string with `found` false when it is absent.
std::string read_file(const char* path, bool* found = nullptr);

// Writes `size` bytes as prog.c, compiles it as `compile prog.c` does, and
// checks the outputs: after a success all three are complete (the object
// file as long as its header says, the assembly text ends with its trailer);
// after a failure every output still holds what it held before, except that
// the assembly text may be left empty (the one error of the code generator).
// Any other state aborts the process. One input in four (by its content) is
// compiled twice in a row, and both compiles must give the same status,
// messages and outputs, which they do only if every compile resets all the
// state the one before left. Returns the exit status.
int compile_and_check(const std::uint8_t* data, std::size_t size);

// What the last compile printed on standard output.
std::string last_messages();

// Compiles `size` bytes in memory as `compile prog.c` would and checks the
// outputs it returns as compile_and_check checks the files: after a
// success all three are complete; after a failure the object file and the
// listing are left alone and the assembly text is left alone or emptied.
// One input in four (by its content) is compiled twice, and both compiles
// must return the same; every input is compiled once more watched by the
// trace's recorder (driver/trace.h), which must not change the result.
// Returns the result.
compiler::Result compile_in_memory_and_check(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
