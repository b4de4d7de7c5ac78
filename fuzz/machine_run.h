// What the two run-tool fuzz targets share: how an input chooses its run
// options, the rule every run's result must keep, and the rule that a run
// made of single steps, with a snapshot taken and restored on the way, ends
// exactly as the whole run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>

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

// Steps a fresh state of `program` to its end, keeping a snapshot after
// `snapshot_at` steps; then restores the snapshot and steps to the end
// again. Both ends must be the whole run's (`whole`, run with its output
// kept in the result).
template <class State, class Program, class StepFunction>
void check_steps_replay(const Program& program, std::uint64_t step_limit, std::uint64_t snapshot_at,
                        const machines::RunResult& whole, StepFunction step) {
    auto same_end = [&](const State& s) {
        if (s.status != whole.status || s.error != whole.error || s.output != whole.output ||
            s.steps != whole.stats.instructions)
            std::abort();
    };
    State s;
    std::optional<State> snapshot;
    while (s.end == machines::Event::none) {
        if (s.steps == snapshot_at && !snapshot) snapshot = s;
        step(program, s, step_limit);
    }
    same_end(s);
    if (!snapshot) return;
    s = *snapshot;
    while (s.end == machines::Event::none) step(program, s, step_limit);
    same_end(s);
}
