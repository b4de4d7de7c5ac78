// What the two run-tool fuzz targets share: how an input chooses its run
// options, and the rule every run's result must keep.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "machines/machine.h"

// A small step limit; one input in three (by its length) runs with the
// trace on (and fewer steps, as each writes a line), one in three with the
// output going to a file as it is printed.
inline machines::RunOptions fuzz_run_options(std::size_t size, std::FILE* null_file) {
    machines::RunOptions options;
    options.step_limit = 20000;
    if (size % 3 == 1) {
        options.trace = null_file;
        options.step_limit = 2000;
    }
    if (size % 3 == 2) options.out = null_file;
    return options;
}

// Every run ends in one of the machine's statuses, with an error line
// exactly when it did not stop by itself.
inline void check_run_result(const machines::RunResult& result) {
    if (result.status < machines::status_stopped || result.status > machines::status_bad_jump) std::abort();
    if ((result.status == machines::status_stopped) != result.error.empty()) std::abort();
}
