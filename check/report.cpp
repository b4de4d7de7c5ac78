// The table pads its columns to the widest entry (counted in characters);
// the JSON report is a json::Value tree written by the JSON writer; the
// JUnit report is written line by line with its attributes escaped.
#include "check/report.h"

#include <algorithm>

#include "check/json.h"

namespace checker {

namespace {

// Turns the results of checked submissions into three kinds of text. The table and the JUnit text
// walk the submissions twice, because column widths and totals must be known before the first row
// or suite is written. The JSON path instead builds a tree from cases up to the root and hands it
// whole to json::write. Widths count each UTF-8 byte that is not a continuation byte (10xxxxxx),
// so a two-byte letter takes one column.
std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The min keeps the unsigned subtraction from wrapping: a text of 12 characters at width 10 gets
// 10 - 10 = 0 blanks and is returned whole, not cut.
std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width - std::min(width, characters(text)), ' ');
}

std::string passed_count(const SubmissionResult& r) {
    return std::to_string(r.cases_passed()) + "/" + std::to_string(r.cases.size());
}

json::Value machine_pair(const json::Value& t3, const json::Value& icode) {
    json::Value pair = json::Value::make_object();
    pair.add("t3", t3);
    pair.add("icode", icode);
    return pair;
}

json::Value case_json(const CaseResult& c) {
    json::Value v = json::Value::make_object();
    v.add("name", json::Value::make_string(c.name));
    v.add("passed", json::Value::make_bool(c.passed));
    v.add("score", json::Value::make_number(c.score));
    v.add("max_score", json::Value::make_number(c.max_score));
    // An empty failure adds no member, which submission_json relies on to leave the text out.
    if (!c.passed && !c.failure.empty()) v.add("failure", json::Value::make_string(c.failure));
    if (c.t3.ran) {
        v.add("status", machine_pair(json::Value::make_number(c.t3.status), json::Value::make_number(c.icode.status)));
        // Output is raw bytes that need not be UTF-8, so each byte becomes one character: byte
        // 0xE9 becomes U+00E9. A hidden case keeps its status but not its output.
        if (!c.hidden)
            v.add("output", machine_pair(json::Value::make_string(json::bytes_to_utf8(c.t3.output)),
                                         json::Value::make_string(json::bytes_to_utf8(c.icode.output))));
    }
    return v;
}

json::Value submission_json(const Checked& s) {
    json::Value v = json::Value::make_object();
    v.add("file", json::Value::make_string(s.file));
    v.add("passed", json::Value::make_bool(s.result.passed));
    v.add("score", json::Value::make_number(s.result.score()));
    v.add("max_score", json::Value::make_number(s.result.max_score()));
    if (!s.result.reason.empty()) v.add("reason", json::Value::make_string(s.result.reason));
    // The loop fills the array through the reference that add returned. Members live in a vector,
    // so a later add to v could move them and leave the reference dangling; cases must therefore
    // stay the last member added.
    json::Value& cases = v.add("cases", json::Value::make_array());
    for (const CaseResult& c : s.result.cases) {
        // the reason stands for every case of a submission that failed before any ran
        CaseResult shown = c;
        // The copy is cleared because s is const and its failure texts are still needed by the
        // JUnit report.
        if (!s.result.reason.empty()) shown.failure.clear();
        cases.items.push_back(case_json(shown));
    }
    return v;
}

// One pass reads the input characters only, so the ampersand of an inserted entity is not escaped
// again. Bytes of multibyte UTF-8 characters match no case and pass through unchanged.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// The leading blank lets calls be chained straight after an element name. Only the value is
// escaped; the name is written as given.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xml_escaped(value) + "\"";
}

void junit_suite(std::string& out, const Checked& s) {
    const std::size_t failures = s.result.cases.size() - static_cast<std::size_t>(s.result.cases_passed());
    out += "  <testsuite" + attribute("name", s.file) + attribute("tests", std::to_string(s.result.cases.size())) +
           attribute("failures", std::to_string(failures)) + ">\n";
    for (const CaseResult& c : s.result.cases) {
        out += "    <testcase" + attribute("classname", s.file) + attribute("name", c.name);
        if (c.passed) {
            out += "/>\n";
            continue;
        }
        // The message is the case's own failure even when the submission has a reason, unlike in
        // the JSON report.
        out += ">\n      <failure" + attribute("message", c.failure) + "/>\n    </testcase>\n";
    }
    out += "  </testsuite>\n";
}

}  // namespace

std::string shown_path(const std::string& path) {
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
    // count as control characters.
    const bool plain = json::valid_utf8(path) &&
                       std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (plain) return path;
    const std::string quoted = quote_bytes(path);
    // Drops the first and last characters of the quoted text, the quotes around it.
    return quoted.substr(1, quoted.size() - 2);
}

std::string table_report(const std::vector<Checked>& checked) {
    const std::string head_file = "submission", head_passed = "passed";
    // Starting from the headings keeps them aligned when every entry is shorter or the list is
    // empty. Counts are ASCII, so size() equals their characters.
    std::size_t file_width = characters(head_file), passed_width = head_passed.size();
    for (const Checked& s : checked) {
        file_width = std::max(file_width, characters(s.file));
        passed_width = std::max(passed_width, passed_count(s.result).size());
    }
    std::string out = padded(head_file, file_width + 2) + padded(head_passed, passed_width + 2) + "first failure\n";
    std::size_t all_passed = 0;
    for (const Checked& s : checked) {
        const std::string failure = s.result.first_failure();
        std::string row = padded(s.file, file_width + 2) + passed_count(s.result);
        // The whole row is padded, not the count alone: with widths 14 and 6 the failure starts
        // after 14 + 2 + 6 + 2 = 24 characters. A row without a failure ends at its count, with no
        // trailing blanks.
        if (!failure.empty()) row = padded(row, file_width + 2 + passed_width + 2) + failure;
        out += row + "\n";
        if (s.result.passed) ++all_passed;
    }
    out += std::to_string(all_passed) + " of " + std::to_string(checked.size()) + " submissions passed every case\n";
    return out;
}

std::string json_report(const Exercise& exercise, const std::vector<Checked>& checked) {
    json::Value root = json::Value::make_object();
    root.add("exercise", json::Value::make_string(exercise.title));
    // As with cases above, nothing may be added to root while this reference is in use.
    json::Value& submissions = root.add("submissions", json::Value::make_array());
    for (const Checked& s : checked) submissions.items.push_back(submission_json(s));
    return json::write(root);
}

std::string junit_report(const Exercise& exercise, const std::vector<Checked>& checked) {
    // The totals stand in the opening element, so they are summed before any suite is written, by
    // the same count as in junit_suite.
    std::size_t tests = 0, failures = 0;
    for (const Checked& s : checked) {
        tests += s.result.cases.size();
        failures += s.result.cases.size() - static_cast<std::size_t>(s.result.cases_passed());
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites" + attribute("name", exercise.title) + attribute("tests", std::to_string(tests)) +
           attribute("failures", std::to_string(failures)) + ">\n";
    for (const Checked& s : checked) junit_suite(out, s);
    out += "</testsuites>\n";
    return out;
}

}  // namespace checker
