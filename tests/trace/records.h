// The traced compile's event records read back, one line per event in the
// form of recorder.h (its lines of every event: a stack entry as the page
// shows it, each translation followed by its assembly lines), so that the
// records can be compared with what an observer of the same compile saw.
// Each record: its type's text, then its fields in a fixed order.
#pragma once

#include <string>
#include <vector>

#include "driver/trace.h"
#include "frontend/lexer.h"

namespace trace_test {

class RecordReader {
public:
    explicit RecordReader(const compiler::Trace& trace) : trace_(trace), r_(trace.events.records) {}

    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (std::int32_t start : trace_.events.starts) {
            at_ = static_cast<std::size_t>(start);
            read_event(out);
        }
        return out;
    }

private:
    void read_event(std::vector<std::string>& out) {
        std::string type = text();
        if (type == "token") {
            std::int32_t kind = next();
            std::string name = text(), shown = text(), line = num(), offset = num();
            std::string e = "tok " + std::to_string(kind) + " '" + shown + "' " + line + " " + offset + " " + num();
            // The kind's name, which the observer does not see, is the lexer's.
            if (name != compiler::token_name(kind)) e += " (named " + name + ")";
            out.push_back(e);
        } else if (type == "enter" || type == "leave") {
            out.push_back((type == "enter" ? "> " : "< ") + text());
        } else if (type == "symbol") {
            std::string op = text() == "add" ? "add" : "find";
            std::string table = text(), index = num(), name = text(), kind = num(), addr = num();
            out.push_back("sym " + op + " " + table + " " + index + " " + name + " " + kind + " " + addr + " " + num());
        } else if (type == "emit") {
            std::string e = "emit " + num();
            e += " " + text();
            std::string line = num();
            for (int n = next(); n > 0; --n) e += " " + num();
            out.push_back(e + " @" + line);
        } else if (type == "patch") {
            std::string pos = num(), old = num(), value = num();
            out.push_back("patch " + pos + " " + old + " -> " + value + " " + text());
        } else if (type == "error") {
            std::string message = text();
            out.push_back("error '" + message + "' " + num());
        } else if (type == "pass") {
            out.push_back("pass " + text());
        } else if (type == "translate") {
            read_translation(out);
        } else {
            out.push_back("(unknown type " + type + ")");
        }
    }

    void read_translation(std::vector<std::string>& out) {
        std::string head = "tr " + num();
        head += " " + text();
        int begin = next(), end = next(), lines = next();
        head += " " + state();
        head += " -> " + state();
        out.push_back(head);
        const std::string& t3 = trace_.result.t3.bytes;
        std::size_t at = static_cast<std::size_t>(begin);
        for (; lines > 0; --lines) {
            std::size_t stop = std::min(t3.find('\n', at), static_cast<std::size_t>(end));
            out.push_back("  | " + t3.substr(at, stop - at));
            at = stop + 1;
        }
    }

    std::string state() {
        std::string registers = num();
        std::string out = "[";
        for (int n = next(), i = 0; i < n; ++i) out += (i > 0 ? " " : "") + text();
        return out + "] " + registers;
    }

    std::int32_t next() { return r_.at(at_++); }
    std::string num() { return std::to_string(next()); }
    std::string text() { return trace_.events.texts.at(static_cast<std::size_t>(next())); }

    const compiler::Trace& trace_;
    const std::vector<std::int32_t>& r_;
    std::size_t at_ = 0;
};

}  // namespace trace_test
