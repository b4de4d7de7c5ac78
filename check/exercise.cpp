// The exercise is read into a JSON tree first; then each field is taken
// from it with its kind and range checked, and every member that is not a
// known field is an error, so that a misspelt key ("hiden") is caught.
// Errors carry the line and column of the value at fault (of the object,
// for a member that is missing).
#include "check/exercise.h"

#include <algorithm>
#include <array>
#include <set>

#include "check/json.h"
#include "machines/machine.h"

namespace checker {

namespace {

// Carries a failure from whichever field reader finds it straight up to read_exercise, the one
// place that catches it. The readers between can therefore return plain values and need no failure
// path of their own.
struct Invalid {
    std::string message;
};

[[noreturn]] void invalid(const json::Value& at, const std::string& message) {
    throw Invalid{"line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + message};
}

std::string quoted_key(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Stops at the first unknown member in the order of the text. Only values carry a position, so the
// error points at the member's value, not its key: with "hiden": true and the key's opening quote
// in column 5, the column reported is 14.
void check_keys(const json::Value& object, std::initializer_list<std::string_view> known, const char* whose) {
    for (const auto& [key, value] : object.members)
        if (std::find(known.begin(), known.end(), key) == known.end())
            invalid(value, quoted_key(key) + " is no field of " + whose);
}

// The reference points into the tree that read_exercise holds, so it is good only while that tree
// lives.
const json::Value& required(const json::Value& object, std::string_view key, const char* whose) {
    const json::Value* v = object.find(key);
    if (!v) invalid(object, std::string(whose) + " has no " + quoted_key(key));
    return *v;
}

bool has_control(std::string_view utf8) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20, and every accented letter in a title or name would be refused.
    return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string text_field(const json::Value& v, std::string_view key, bool one_line) {
    if (v.kind != json::Kind::string) invalid(v, quoted_key(key) + " must be a string");
    if (one_line && has_control(v.text)) invalid(v, quoted_key(key) + " must be one line without control characters");
    return v.text;
}

std::string bytes_field(const json::Value& v, std::string_view key) {
    if (v.kind != json::Kind::string) invalid(v, quoted_key(key) + " must be a string");
    // The parser has already made v.text valid UTF-8, so the only way left for this to fail is a
    // character above U+00FF, as the message says.
    std::optional<std::string> bytes = json::utf8_to_bytes(v.text);
    if (!bytes) invalid(v, quoted_key(key) + " holds a character above \\u00ff, which is no byte");
    return *bytes;
}

// A whole number in [low, high], written without fraction or exponent.
std::uint64_t whole_field(const json::Value& v, std::string_view key, std::uint64_t low, std::uint64_t high) {
    const std::string range = " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // The tree keeps a number as it was written, so "-5", "1.0" and "1e3" each fail on a character
    // that is no digit. The limit of 15 digits comes before std::stoull, which would throw on a
    // value too large for it; 15 digits always fit in 64 bits, and max_steps has only 13.
    if (v.kind != json::Kind::number || v.text.find_first_not_of("0123456789") != std::string::npos || v.text.size() > 15)
        invalid(v, quoted_key(key) + range);
    const std::uint64_t n = std::stoull(v.text);
    if (n < low || n > high) invalid(v, quoted_key(key) + range);
    return n;
}

bool bool_field(const json::Value& v, std::string_view key) {
    if (v.kind != json::Kind::boolean) invalid(v, quoted_key(key) + " must be true or false");
    return v.boolean;
}

Case read_case(const json::Value& v) {
    if (v.kind != json::Kind::object) invalid(v, "a case must be an object");
    check_keys(v, {"name", "main", "output", "steps", "hidden", "score"}, "a case");
    Case c;
    c.name = text_field(required(v, "name", "the case"), "name", true);
    if (c.name.empty()) invalid(*v.find("name"), "\"name\" must not be empty");
    c.main = bytes_field(required(v, "main", "the case"), "main");
    c.output = bytes_field(required(v, "output", "the case"), "output");
    // The fallback is not checked against max_steps here. For hidden and score, an absent member
    // leaves the default that Case itself gives.
    const json::Value* steps = v.find("steps");
    c.steps = steps ? whole_field(*steps, "steps", 1, max_steps) : machines::DEFAULT_STEP_LIMIT;
    if (const json::Value* hidden = v.find("hidden")) c.hidden = bool_field(*hidden, "hidden");
    if (const json::Value* score = v.find("score"))
        c.score = static_cast<int>(whole_field(*score, "score", 0, static_cast<std::uint64_t>(max_case_score)));
    return c;
}

Exercise read_fields(const json::Value& root) {
    if (root.kind != json::Kind::object) invalid(root, "an exercise must be an object");
    // Unknown keys are looked for before missing ones, so a misspelt required key such as "titel"
    // is reported as no field rather than as a missing "title".
    check_keys(root, {"title", "text", "starter", "solution", "cases"}, "an exercise");
    Exercise e;
    e.title = text_field(required(root, "title", "the exercise"), "title", true);
    e.text = text_field(required(root, "text", "the exercise"), "text", false);
    e.starter = bytes_field(required(root, "starter", "the exercise"), "starter");
    // An absent solution leaves the optional empty, while "solution": "" gives a solution of no
    // bytes; the two stay distinct.
    if (const json::Value* solution = root.find("solution")) e.solution = bytes_field(*solution, "solution");
    const json::Value& cases = required(root, "cases", "the exercise");
    if (cases.kind != json::Kind::array || cases.items.empty()) invalid(cases, "\"cases\" must be an array of at least one case");
    std::set<std::string> names;
    for (const json::Value& item : cases.items) {
        e.cases.push_back(read_case(item));
        // insert gives false in second when the name is already in the set. The error points at
        // the later of the two cases, and the throw discards e with the case just added.
        if (!names.insert(e.cases.back().name).second)
            invalid(*item.find("name"), "two cases are named \"" + e.cases.back().name + "\"");
    }
    return e;
}

}  // namespace

// Sets error only on failure; a success leaves it as the caller passed it. Problems of JSON syntax
// and problems of fields both end up here, in the same "line, column: message" form.
std::optional<Exercise> read_exercise(std::string_view json_text, std::string& error) {
    json::ParseError parse_error;
    const std::optional<json::Value> root = json::parse(json_text, parse_error);
    if (!root) {
        error = parse_error.text();
        return std::nullopt;
    }
    try {
        return read_fields(*root);
    } catch (const Invalid& e) {
        error = e.message;
        return std::nullopt;
    }
}

}  // namespace checker
