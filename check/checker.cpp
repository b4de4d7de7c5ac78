// A submission's check is three steps: is it text, does it compile alone,
// and then each case in turn (compile with the case's main, run on both
// machines, compare). The words of a failure come from one table of the
// machines' statuses and from the first byte where the output differs.
#include "check/checker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "check/json.h"
#include "driver/api.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/statuses.h"
#include "machines/t3.h"

namespace checker {

namespace {

struct StatusName {
    machines::Status status;
    const char* words;
};

// The step limit is put in words apart, since its words name the limit.
constexpr std::array<StatusName, 9> status_names{{
    {machines::status_usage, "a bad command line"},
    {machines::status_cannot_open, "a file cannot be read"},
    {machines::status_bad_line, "the assembly text cannot be read: the compiler could not translate the program"},
    {machines::status_bad_object, "a bad object file"},
    {machines::status_undefined, "calls a function that is never defined"},
    {machines::status_division_by_zero, "division by zero"},
    {machines::status_bad_address, "a memory word outside memory"},
    {machines::status_stack_empty, "a pop from an empty stack"},
    {machines::status_bad_jump, "control goes where no instruction is"},
}};

// Bytes with C escapes for everything outside printable ASCII; with
// `quotes`, double quotes are escaped too.
std::string escaped(std::string_view bytes, bool quotes) {
    std::string out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r') out += "\\r";
        else if (b == '\n') out += "\\n";
        else if (b == '\t') out += "\\t";
        else if (b == '\\') out += "\\\\";
        else if (b == '"' && quotes) out += "\\\"";
        else if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(b));
            out += buf;
        }
    }
    return out;
}

// Up to `width` bytes of text from `from`, quoted, with "..." where text
// was left out on either side.
std::string window(std::string_view text, std::size_t from, std::size_t width) {
    const std::size_t start = std::min(from, text.size());
    std::string out = start > 0 ? "..." : "";
    out += quote_bytes(text.substr(start, width));
    if (start + width < text.size()) out += "...";
    return out;
}

constexpr std::size_t shown_before = 20;  // bytes shown before the first difference
constexpr std::size_t shown_width = 40;

std::string wrong_output(std::string_view printed, std::string_view expected, bool hidden) {
    if (hidden) return "does not print the expected output";
    const auto diff = static_cast<std::size_t>(
        std::mismatch(printed.begin(), printed.end(), expected.begin(), expected.end()).first - printed.begin());
    const std::size_t from = diff > shown_before ? diff - shown_before : 0;
    return "prints " + window(printed, from, shown_width) + " where " + window(expected, from, shown_width) +
           " is expected (first difference at byte " + std::to_string(diff + 1) + ")";
}

bool run_passed(const MachineRun& run, const Case& c) { return run.status == 0 && run.output == c.output; }

std::string run_words(const MachineRun& run, const Case& c) {
    if (run.status != 0) return status_words(run.status, c.steps);
    return wrong_output(run.output, c.output, c.hidden);
}

// The case's failure in words; both machines' failure is named once when
// it is the same.
std::string case_failure(const CaseResult& r, const Case& c) {
    const bool t3_ok = run_passed(r.t3, c), icode_ok = run_passed(r.icode, c);
    if (!t3_ok && !icode_ok && r.t3.status == r.icode.status && r.t3.output == r.icode.output)
        return run_words(r.t3, c);
    if (!t3_ok) return "t3: " + run_words(r.t3, c);
    return "icode: " + run_words(r.icode, c);
}

// The compiler's message: the last line it printed, escaped.
std::string compiler_message(const std::string& printed) {
    std::string_view text = printed;
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::size_t last = text.rfind('\n');
    if (last != std::string_view::npos) text.remove_prefix(last + 1);
    return escaped(text, false);
}

// The line a "line N near ..." message names, 0 for a message of another form.
long message_line(const std::string& printed) {
    if (printed.rfind("line ", 0) != 0) return 0;
    long n = 0;
    for (std::size_t i = 5; i < printed.size() && i < 15 && printed[i] >= '0' && printed[i] <= '9'; ++i)
        n = n * 10 + (printed[i] - '0');
    return n;
}

// A case's program does not compile. For a hidden case the message is shown
// only when it names a line of the submission, so that nothing of the
// case's main shows.
std::string compile_failure(const compiler::Result& compiled, const Case& c, std::string_view submission) {
    const auto submission_lines = 1 + std::count(submission.begin(), submission.end(), '\n');
    const long line = message_line(compiled.stdout_text);
    if (c.hidden && (line == 0 || line > submission_lines))
        return "does not compile together with this case's program";
    return "does not compile together with this case's program: " + compiler_message(compiled.stdout_text);
}

MachineRun run_t3(const std::string& text, std::uint64_t steps) {
    machines::RunOptions options;
    options.step_limit = steps;
    const machines::RunResult r = machines::run_t3_text(text, "submission.t3", options);
    return {true, r.status, r.output};
}

MachineRun run_icode(const std::string& object, std::uint64_t steps) {
    machines::RunOptions options;
    options.step_limit = steps;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(object.data()), object.size());
    const machines::RunResult r = machines::run_icode_bytes(bytes, "submission.out", options);
    return {true, r.status, r.output};
}

CaseResult check_case(const Case& c, std::string_view submission) {
    CaseResult r;
    r.name = c.name;
    r.hidden = c.hidden;
    r.max_score = c.score;
    std::string source(submission);
    source += '\n';
    source += c.main;
    const compiler::Result compiled = compiler::compile_source(source, "submission.c");
    if (compiled.status != 0) {
        r.failure = compile_failure(compiled, c, submission);
        return r;
    }
    r.t3 = run_t3(compiled.t3.bytes, c.steps);
    r.icode = run_icode(compiled.out.bytes, c.steps);
    r.passed = run_passed(r.t3, c) && run_passed(r.icode, c);
    if (r.passed) r.score = c.score;
    else r.failure = case_failure(r, c);
    return r;
}

}  // namespace

int SubmissionResult::cases_passed() const {
    return static_cast<int>(std::count_if(cases.begin(), cases.end(), [](const CaseResult& c) { return c.passed; }));
}

int SubmissionResult::score() const {
    int total = 0;
    for (const CaseResult& c : cases) total += c.score;
    return total;
}

int SubmissionResult::max_score() const {
    int total = 0;
    for (const CaseResult& c : cases) total += c.max_score;
    return total;
}

std::string SubmissionResult::first_failure() const {
    if (!reason.empty()) return reason;
    for (const CaseResult& c : cases)
        if (!c.passed) return "case \"" + c.name + "\": " + c.failure;
    return "";
}

std::string quote_bytes(std::string_view bytes) { return "\"" + escaped(bytes, true) + "\""; }

std::string status_words(int status, std::uint64_t steps) {
    if (status == machines::status_step_limit)
        return machines::endless_before + std::to_string(steps) + machines::endless_after;
    for (const StatusName& s : status_names)
        if (s.status == status) return s.words;
    return "ended with status " + std::to_string(status);
}

std::string solution_problem(const Exercise& exercise) {
    if (!exercise.solution) return "";
    const SubmissionResult r = check_submission(exercise, *exercise.solution);
    if (r.passed) return "";
    if (!r.reason.empty()) return "the solution " + r.reason;
    for (const CaseResult& c : r.cases)
        if (!c.passed) return "the solution fails its case \"" + c.name + "\": " + c.failure;
    return "";
}

std::string text_problem(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    std::size_t bad = 0;
    const bool utf8 = json::valid_utf8(bytes, &bad);
    if (nul != std::string_view::npos && (utf8 || nul < bad))
        return "is not text: it holds a NUL byte (byte " + std::to_string(nul + 1) + ")";
    if (!utf8) return "is not text: it is not UTF-8 (byte " + std::to_string(bad + 1) + ")";
    return "";
}

SubmissionResult failed_submission(const Exercise& exercise, std::string reason) {
    SubmissionResult r;
    r.reason = std::move(reason);
    for (const Case& c : exercise.cases) {
        CaseResult cr;
        cr.name = c.name;
        cr.hidden = c.hidden;
        cr.max_score = c.score;
        cr.failure = r.reason;
        r.cases.push_back(std::move(cr));
    }
    return r;
}

SubmissionResult check_submission(const Exercise& exercise, std::string_view bytes) {
    if (std::string problem = text_problem(bytes); !problem.empty()) return failed_submission(exercise, std::move(problem));
    const compiler::Result alone = compiler::compile_source(bytes, "submission.c");
    if (alone.status != 0) return failed_submission(exercise, "does not compile: " + compiler_message(alone.stdout_text));
    SubmissionResult r;
    for (const Case& c : exercise.cases) r.cases.push_back(check_case(c, bytes));
    r.passed = r.cases_passed() == static_cast<int>(r.cases.size());
    return r;
}

}  // namespace checker
