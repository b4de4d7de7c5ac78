// The command line of compile-check: reads the exercise, checks its
// solution, expands directories into their .c files, checks the
// submissions in parallel and prints the table; --json and --junit write
// the reports. The exit status says whether every submission passed.
#pragma once

namespace checker {

enum ExitStatus : int {
    exit_all_passed = 0,
    exit_some_failed = 1,
    exit_bad_exercise = 2,  // unreadable, not a valid exercise, or its solution fails
    exit_cannot_write = 3,  // a report file cannot be written
    exit_usage = 64,        // bad command line (1 already says that a submission failed)
};

// Runs the whole command; the result is the process exit status.
int run_command(int argc, char** argv);

}  // namespace checker
