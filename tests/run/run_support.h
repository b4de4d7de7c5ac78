// Helpers of the run tests: a compile in this process with its standard
// output captured and both machines run in this process; the temporary
// directory, the files and the real binary started in a directory come from
// the shared test support library under the names the run tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/machine.h"
#include "support/files.h"
#include "support/process.h"

namespace runtest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes; whole-file reads and writes; the
// sorted names of the entries of a directory.
using support::list_dir;
using support::read_file;
using support::TempDir;
using support::write_file;

struct Compiled {
    int status = -1;
    std::string stdout_text;  // what the compiler printed
    std::string object;       // prog.out, empty if it was not written
    std::string assembly;     // prog.t3
};

// Writes `source` as prog.c into `dir` and compiles it as `compile prog.c`
// run inside `dir` would.
Compiled compile_source(const TempDir& dir, const std::string& source);

machines::RunResult run_object(const std::string& object, std::uint64_t step_limit);
machines::RunResult run_assembly(const std::string& assembly, std::uint64_t step_limit);

// Starts `argv[0]` with `argv` in the directory `dir`; standard input is
// empty, standard output and error are captured outside `dir`; `status` is
// the exit status, or 128 + the signal if a signal ended it.
using support::ProcessResult;
inline ProcessResult run_process(const std::string& dir, const std::vector<std::string>& argv) {
    return support::run_process(dir, argv, {.timeout = std::nullopt});
}

}  // namespace runtest
