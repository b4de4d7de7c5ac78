// What compile-check prints and writes about checked submissions: the
// table on standard output, the JSON report and the JUnit XML report. All
// three are built as strings, in the order the submissions were given.
// Hidden cases' main and output appear in none of them (the checker's
// words for them never hold them either).
#pragma once

#include <string>
#include <vector>

#include "check/checker.h"
#include "check/exercise.h"

namespace checker {

struct Checked {
    std::string file;  // as shown: see shown_path
    SubmissionResult result;
};

// A path as the reports show it: itself when it is UTF-8 without control
// characters, otherwise with C escapes for the bytes outside printable ASCII.
std::string shown_path(const std::string& path);

// One row per submission (submission, cases passed "3/4", first failure),
// the columns padded with blanks, after a header row; then a line
// "N of M submissions passed every case".
std::string table_report(const std::vector<Checked>& checked);

// {"exercise", "submissions": [{"file", "passed", "score", "max_score",
// "reason" (when no case ran), "cases": [{"name", "passed", "score",
// "max_score", "failure" (when failed), "status" and "output" (per machine,
// when it ran; output left out when hidden)}]}]}
std::string json_report(const Exercise& exercise, const std::vector<Checked>& checked);

// One testsuite per submission, one testcase per case, a failure element
// with the failure in words.
std::string junit_report(const Exercise& exercise, const std::vector<Checked>& checked);

}  // namespace checker
