// Checks one submission against an exercise, in memory. The submission
// alone must be text (no NUL byte, valid UTF-8) and compile; then each case
// compiles the submission, a line end and the case's `main` with
// compiler::compile_source, and runs the result on both machines with the
// case's step limit. A case passes when both machines stop with status 0
// and print exactly the case's output; the first failure is put in words.
// Nothing touches the file system, so submissions may be checked in
// parallel, one per thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/exercise.h"

namespace checker {

// One machine's run of a case.
struct MachineRun {
    bool ran = false;    // false when the case did not compile
    int status = 0;      // the machine's exit status (machines::Status)
    std::string output;  // what it printed
};

struct CaseResult {
    std::string name;
    bool hidden = false;
    bool passed = false;
    int score = 0;      // max_score when passed, else 0
    int max_score = 1;  // the case's weight
    MachineRun t3, icode;
    std::string failure;  // the first failure in words, empty when passed
};

struct SubmissionResult {
    bool passed = false;
    // Why no case ran ("does not compile: ...", "is not text: ..."); empty
    // when the cases ran.
    std::string reason;
    std::vector<CaseResult> cases;  // one per case of the exercise, in its order

    int cases_passed() const;
    int score() const;
    int max_score() const;
    // The first failure in words: the reason, or `case "NAME": failure` of the
    // first case that failed; empty when every case passed.
    std::string first_failure() const;
};

// Checks the bytes of a submission.
SubmissionResult check_submission(const Exercise& exercise, std::string_view bytes);

// A submission that failed before any case ran, for the reason given
// ("cannot be read").
SubmissionResult failed_submission(const Exercise& exercise, std::string reason);

// Why a teacher's solution is no solution ("the solution fails its case
// "NAME": ..."); empty when it passes every case or there is none.
std::string solution_problem(const Exercise& exercise);

// Why bytes are not a program's text ("is not text: ..."), empty when they are.
std::string text_problem(std::string_view bytes);

// A machine status in words ("division by zero"); the step limit names
// `steps`.
std::string status_words(int status, std::uint64_t steps);

// Bytes shown between double quotes with C escapes (\r, \n, \t, \", \\,
// \xNN for any other byte outside printable ASCII).
std::string quote_bytes(std::string_view bytes);

}  // namespace checker
