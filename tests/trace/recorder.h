// An observer for the tests: every event as one short line, so that an
// expected list reads like the steps worked out by hand.
//   tok KIND 'TEXT' LINE OFFSET LENGTH     > RULE / < RULE
//   sym add|find global|local INDEX NAME KIND ADDR COUNT
//   emit POS OP OPERANDS... @LINE          patch POS OLD -> NEW WHY
//   error 'TEXT' LINE                      pass NAME
//   tr POS OP [STACK] REGS -> [STACK] REGS, then "  | line" per assembly line
// (a stack entry as its kind and value: Lit5, Lvalg1, r2; in the lines of
// every event, as the page shows it: 5, 2001, r2).
#pragma once

#include <string>
#include <vector>

#include "base/observer.h"
#include "driver/api.h"
#include "icode/opcodes.h"

namespace trace_test {

struct Translation {
    std::string head;
    std::size_t begin, end;
    std::size_t event;  // its index in `events`
    std::string shown;  // its head with the stack entries as the page shows them
};

class Recorder : public base::CompileObserver {
public:
    std::vector<std::string> events;
    std::vector<Translation> translations;  // resolved by lines()

    void token(int kind, std::string_view text, int line, int offset, int length) override {
        add("tok " + std::to_string(kind) + " '" + std::string(text) + "' " + n(line) + " " + n(offset) + " " + n(length));
    }
    void enter(const char* rule) override { add(std::string("> ") + rule); }
    void leave(const char* rule) override { add(std::string("< ") + rule); }
    void symbol(base::SymbolOp op, base::SymbolTable table, const base::SymbolFacts& s) override {
        add(std::string("sym ") + (op == base::SymbolOp::add ? "add " : "find ") +
            (table == base::SymbolTable::global ? "global " : "local ") + n(s.index) + " " + s.name + " " +
            n(s.kind) + " " + n(s.addr) + " " + n(s.count));
    }
    void emit(int position, int op, const int* operands, int count, int line) override {
        std::string e = "emit " + n(position) + " " + compiler::opcode_name(static_cast<std::uint8_t>(op));
        for (int i = 0; i < count; ++i) e += " " + n(operands[i]);
        add(e + " @" + n(line));
    }
    void patch(int position, int old_value, int value, base::PatchReason why) override {
        add("patch " + n(position) + " " + n(old_value) + " -> " + n(value) + " " + base::patch_reason_name(why));
    }
    void error(std::string_view text, int line) override { add("error '" + std::string(text) + "' " + n(line)); }
    void pass(const char* name) override { add(std::string("pass ") + name); }
    void translate(int position, int op, const base::GeneratorState& before, const base::GeneratorState& after,
                   std::size_t begin, std::size_t end) override {
        std::string head = "tr " + n(position) + " " + compiler::opcode_name(static_cast<std::uint8_t>(op)) + " " +
                           state(before) + " -> " + state(after);
        translations.push_back(Translation{head, begin, end, events.size(),
                                           "tr " + n(position) + " " + compiler::opcode_name(static_cast<std::uint8_t>(op)) + " " +
                                               state(before, shown_entry) + " -> " + state(after, shown_entry)});
        add(head);
    }

    // The events of the kinds whose lines start with one of `prefixes`.
    std::vector<std::string> only(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> kept;
        for (const std::string& e : events)
            for (const char* p : prefixes)
                if (e.rfind(p, 0) == 0) {
                    kept.push_back(e);
                    break;
                }
        return kept;
    }

    // The translations with their assembly lines, taken from the text.
    std::vector<std::string> lines(const std::string& t3) const {
        std::vector<std::string> out;
        for (const Translation& t : translations) {
            out.push_back(t.head);
            add_lines(out, t3, t);
        }
        return out;
    }

    // Every event in order, each translation as the page shows it and
    // followed by its assembly lines.
    std::vector<std::string> all(const std::string& t3) const {
        std::vector<std::string> out;
        std::size_t next = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (next < translations.size() && translations[next].event == i) {
                out.push_back(translations[next].shown);
                add_lines(out, t3, translations[next++]);
            } else {
                out.push_back(events[i]);
            }
        }
        return out;
    }

private:
    static std::string n(long long v) { return std::to_string(v); }
    static void add_lines(std::vector<std::string>& out, const std::string& t3, const Translation& t) {
        std::size_t at = t.begin;
        while (at < t.end && at < t3.size()) {
            std::size_t stop = t3.find('\n', at);
            if (stop == std::string::npos || stop > t.end) stop = t.end;
            out.push_back("  | " + t3.substr(at, stop - at));
            at = stop + 1;
        }
    }

    static std::string entry(const base::StackEntry& e) {
        return std::string(e.kind == 32 ? "r" : compiler::opcode_name(static_cast<std::uint8_t>(e.kind))) + std::to_string(e.value);
    }

    // A constant as itself, a register as rN, a local's address bp-N and a
    // global's its word (globals from 2000), a value its address in brackets.
    static std::string shown_entry(const base::StackEntry& e) {
        std::string n = std::to_string(e.value), word = std::to_string(2000 + e.value);
        switch (e.kind) {
        case compiler::Lit: return n;
        case compiler::Lval: return "bp-" + n;
        case compiler::Rval: return "[bp-" + n + "]";
        case compiler::Lvalg: return word;
        case compiler::Rvalg: return "[" + word + "]";
        default: return "r" + n;
        }
    }

    static std::string state(const base::GeneratorState& s, std::string (*text)(const base::StackEntry&) = entry) {
        std::string out = "[";
        for (std::size_t i = 0; i < s.stack.size(); ++i) out += (i > 0 ? " " : "") + text(s.stack[i]);
        return out + "] " + n(s.registers);
    }
    void add(std::string e) { events.push_back(std::move(e)); }
};

}  // namespace trace_test
