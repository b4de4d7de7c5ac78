// Helpers of the run tests: a temporary directory that removes itself,
// whole-file reads and writes, a compile in this process with its standard
// output captured, both machines run in this process, and a real binary
// started in a directory with its standard output and error captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/machine.h"

namespace runtest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool read_file(const std::string& path, std::string& bytes);
void write_file(const std::string& path, const std::string& bytes);

// The sorted names of the entries of a directory.
std::vector<std::string> list_dir(const std::string& path);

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

struct ProcessResult {
    int status = -1;  // the exit status; 128 + the signal if a signal ended it
    std::string out, err;
};

// Starts `argv[0]` with `argv` in the directory `dir`; standard input is
// empty, standard output and error are captured outside `dir`.
ProcessResult run_process(const std::string& dir, const std::vector<std::string>& argv);

}  // namespace runtest
