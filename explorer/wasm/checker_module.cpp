// The exercise checker for the page: a flat C interface over the checker
// library (check/), which compiles each case with the very compiler and runs
// it on both machines, as compile-check does. It holds no checking of its
// own; it only reads the exercise, checks a teacher's solution once, and
// writes what the page may show as JSON:
//
//   checker_open(exercise, size)   the exercise as the page shows it before
//       any check: {title, text, starter, cases: [{name, hidden, score,
//       main?, output?}]}, or {error} when it is broken
//   checker_check(exercise, size, source, size)   a submission's check:
//       {passed, reason?, score, maxScore, title, text, starter, cases:
//       [{name, hidden, passed, score, maxScore, failure, main?, expected?,
//       t3: {ran, passed, status, words, output?, difference?}, icode: ...}]},
//       or {error}
//
// A hidden case's main and output never leave this module: its machines'
// outputs are left out too (they are what the case expects, when passed),
// and the checker's words for it hold neither. Strings that stand for bytes
// (starter, main, expected, output) come out one character per byte; the
// others are UTF-8 text. Every character outside printable ASCII is a \u
// escape. A returned pointer stays valid until the next call.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "check/checker.h"
#include "check/exercise.h"
#include "check/json.h"

namespace {

using json::Value;

// The last exercise read, with what is wrong with it (empty when nothing).
struct Opened {
    std::string text;
    std::optional<checker::Exercise> exercise;
    std::string error;
};

Opened opened;
std::string answer;

// Reads the exercise, and checks its solution, unless it is the one read last.
const Opened& open_exercise(std::string_view text) {
    if (opened.exercise || !opened.error.empty()) {
        if (opened.text == text) return opened;
    }
    opened = Opened{std::string(text), std::nullopt, ""};
    std::string error;
    std::optional<checker::Exercise> exercise = checker::read_exercise(text, error);
    if (!exercise) {
        opened.error = error;
        return opened;
    }
    opened.error = checker::solution_problem(*exercise);
    if (opened.error.empty()) opened.exercise = std::move(exercise);
    return opened;
}

Value bytes_value(std::string_view bytes) { return Value::make_string(json::bytes_to_utf8(bytes)); }

const char* give(const Value& value) {
    answer = json::write(value);
    return answer.c_str();
}

const char* broken(const std::string& error) {
    Value v = Value::make_object();
    v.add("error", Value::make_string(error));
    return give(v);
}

void add_exercise(Value& v, const checker::Exercise& e) {
    v.add("title", Value::make_string(e.title));
    v.add("text", Value::make_string(e.text));
    v.add("starter", bytes_value(e.starter));
}

// One machine's run of a case: whether it passed on its own, its status
// and the status in words, and (for a case that is not hidden) what it
// printed and the byte (from 1) where that first differs from what is
// expected.
Value machine_value(const checker::MachineRun& run, const checker::Case& c) {
    Value v = Value::make_object();
    v.add("ran", Value::make_bool(run.ran));
    v.add("passed", Value::make_bool(run.ran && run.status == 0 && run.output == c.output));
    v.add("status", Value::make_number(run.status));
    v.add("words", Value::make_string(run.ran && run.status != 0 ? checker::status_words(run.status, c.steps) : ""));
    if (run.ran && !c.hidden) {
        v.add("output", bytes_value(run.output));
        if (run.output != c.output) {
            const auto at = std::mismatch(run.output.begin(), run.output.end(), c.output.begin(), c.output.end()).first;
            v.add("difference", Value::make_number(at - run.output.begin() + 1));
        }
    }
    return v;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* checker_open(const char* exercise, int exercise_size) {
    const Opened& o = open_exercise(std::string_view(exercise, static_cast<std::size_t>(exercise_size)));
    if (!o.exercise) return broken(o.error);
    Value v = Value::make_object();
    add_exercise(v, *o.exercise);
    Value& cases = v.add("cases", Value::make_array());
    for (const checker::Case& c : o.exercise->cases) {
        Value cv = Value::make_object();
        cv.add("name", Value::make_string(c.name));
        cv.add("hidden", Value::make_bool(c.hidden));
        cv.add("score", Value::make_number(c.score));
        if (!c.hidden) {
            cv.add("main", bytes_value(c.main));
            cv.add("output", bytes_value(c.output));
        }
        cases.items.push_back(std::move(cv));
    }
    return give(v);
}

EMSCRIPTEN_KEEPALIVE const char* checker_check(const char* exercise, int exercise_size, const char* source,
                                               int source_size) {
    const Opened& o = open_exercise(std::string_view(exercise, static_cast<std::size_t>(exercise_size)));
    if (!o.exercise) return broken(o.error);
    const checker::Exercise& e = *o.exercise;
    const checker::SubmissionResult r =
        checker::check_submission(e, std::string_view(source, static_cast<std::size_t>(source_size)));
    Value v = Value::make_object();
    v.add("passed", Value::make_bool(r.passed));
    if (!r.reason.empty()) v.add("reason", Value::make_string(r.reason));
    v.add("score", Value::make_number(r.score()));
    v.add("maxScore", Value::make_number(r.max_score()));
    add_exercise(v, e);
    Value& cases = v.add("cases", Value::make_array());
    for (std::size_t i = 0; i < r.cases.size() && i < e.cases.size(); ++i) {
        const checker::CaseResult& cr = r.cases[i];
        const checker::Case& c = e.cases[i];
        Value cv = Value::make_object();
        cv.add("name", Value::make_string(cr.name));
        cv.add("hidden", Value::make_bool(cr.hidden));
        cv.add("passed", Value::make_bool(cr.passed));
        cv.add("score", Value::make_number(cr.score));
        cv.add("maxScore", Value::make_number(cr.max_score));
        // The reason stands for every case when none ran.
        cv.add("failure", Value::make_string(r.reason.empty() ? cr.failure : ""));
        if (!c.hidden) {
            cv.add("main", bytes_value(c.main));
            cv.add("expected", bytes_value(c.output));
        }
        cv.add("t3", machine_value(cr.t3, c));
        cv.add("icode", machine_value(cr.icode, c));
        cases.items.push_back(std::move(cv));
    }
    return give(v);
}

}  // extern "C"
