// Each kind of note is found by its own pass: a walk of each function's
// code that follows which operand-stack entries are addresses of locals
// (a local is assigned when a Set stores through its address, and counts as
// assigned once its address goes anywhere else); a look at the instruction
// before each Not and before each recorded Index; a scan of each printed
// string; the frames of functions defined twice. Findings are gathered by
// line and cause, then each group becomes one sentence.
#include "driver/notes.h"

#include <map>
#include <string>
#include <utility>

namespace compiler {

namespace {

// In the order the notes of one line are given.
enum class Cause { defined_twice, unassigned_read, complement, past_end, backslash, quote_backslash };

using Findings = std::map<std::pair<int, Cause>, std::vector<std::string>>;

void add(Findings& findings, int line, Cause cause, std::string item) {
    std::vector<std::string>& items = findings[{line, cause}];
    for (const std::string& seen : items)
        if (seen == item) return;
    items.push_back(std::move(item));
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// The start of every instruction from `from` up to `to`.
std::vector<int> instructions(const CodeBuffer& code, int from, int to) {
    std::vector<int> starts;
    for (int q = from; q < to;) {
        starts.push_back(q);
        int size = opcode_size(code.byte(q));
        if (size <= 0) break;
        q += size;
    }
    return starts;
}

// What an operand-stack entry is, for the walk of one function: the
// address of local number `local` (its place in the frame record), or -1.
class LocalReads {
public:
    LocalReads(const CodeBuffer& code, const FrameRecord& frame, Findings& findings)
        : code_(code), frame_(frame), findings_(findings), assigned_(frame.locals.size(), false) {
        for (int i = 0; i < frame.parameters && i < static_cast<int>(assigned_.size()); ++i) assigned_[static_cast<std::size_t>(i)] = true;
    }

    void walk(int from, int to) {
        for (int q : instructions(code_, from, to)) step(q);
    }

private:
    int local_at(int offset) const {
        for (std::size_t i = 0; i < frame_.locals.size(); ++i)
            if (frame_.locals[i].offset == offset) return static_cast<int>(i);
        return -1;
    }

    int pop() {
        if (stack_.empty()) return -1;
        int entry = stack_.back();
        stack_.pop_back();
        return entry;
    }

    // An entry used other than as the address of a Set: a local's address
    // that escapes may be stored through anywhere.
    void consume(int n) {
        for (int i = 0; i < n; ++i) escape(pop());
    }

    void escape(int local) {
        if (local >= 0) assigned_[static_cast<std::size_t>(local)] = true;
    }

    void read(int q) {
        int local = local_at(code_.operand(q + 1));
        if (local < 0 || assigned_[static_cast<std::size_t>(local)]) return;
        assigned_[static_cast<std::size_t>(local)] = true;  // noted once
        add(findings_, code_.line_at(q), Cause::unassigned_read, frame_.locals[static_cast<std::size_t>(local)].name.data());
    }

    // Pops a call's arguments: as many as the callee's Func has parameters;
    // for a function never defined, every entry.
    void call(int callee) {
        if (code_.byte(callee) == Func && callee > 0) consume(code_.operand(callee + 1));
        else consume(static_cast<int>(stack_.size()));
        stack_.push_back(-1);
    }

    void step(int q) {
        switch (code_.byte(q)) {
        case Lval: stack_.push_back(local_at(code_.operand(q + 1))); break;
        case Rval: read(q); stack_.push_back(-1); break;
        case Lit: case Lvalg: case Rvalg: stack_.push_back(-1); break;
        case Set: {
            consume(1);
            escape(pop());  // stored through: assigned from here on
            break;
        }
        case Fetch: case Not: case Minus: consume(1); stack_.push_back(-1); break;
        case Jz: case Ret1: case Print: case Printch: consume(1); break;
        case Call: call(code_.operand(q + 1)); break;
        case Jmp: case Func: case Undef: case Ret0: case Stop: break;
        default: consume(2); stack_.push_back(-1); break;  // Index and the binary operators
        }
    }

    const CodeBuffer& code_;
    const FrameRecord& frame_;
    Findings& findings_;
    std::vector<bool> assigned_;
    std::vector<int> stack_;
};

void find_unassigned_reads(const CodeBuffer& code, const ParseFacts& facts, Findings& findings) {
    for (std::size_t i = 0; i < facts.frames.size(); ++i) {
        int end = i + 1 < facts.frames.size() ? facts.frames[i + 1].position : code.top();
        LocalReads(code, facts.frames[i], findings).walk(facts.frames[i].position, end);
    }
}

bool is_comparison(std::uint8_t op) { return op >= Lt && op <= Gt; }

// A ! whose operand is a truth value: a comparison, another !, 0 or 1.
void find_complements(const CodeBuffer& code, Findings& findings) {
    std::vector<int> starts = instructions(code, 1, code.top());
    for (std::size_t i = 1; i < starts.size(); ++i) {
        if (code.byte(starts[i]) != Not) continue;
        int before = starts[i - 1];
        std::uint8_t op = code.byte(before);
        int line = code.line_at(starts[i]);
        if (op == Lit && (code.operand(before + 1) == 0 || code.operand(before + 1) == 1)) {
            add(findings, line, Cause::complement, code.operand(before + 1) == 1 ? "!1 is -2" : "!0 is -1");
        } else if (is_comparison(op) || op == Not) {
            add(findings, line, Cause::complement, "");
        }
    }
}

// What data address `address` holds: "the word of b", "b[2]", or nothing.
std::string variable_at(const Symbols& symbols, int address) {
    for (int g = 1; g <= symbols.global_count(); ++g) {
        const Symbol& s = symbols.get(g);
        if (s.kind == SymbolKind::scalar && s.addr == address) return std::string("the word of ") + s.name.data();
        if (s.kind == SymbolKind::array && address >= s.addr && address - s.addr < s.count)
            return std::string(s.name.data()) + "[" + std::to_string(address - s.addr) + "]";
    }
    return "";
}

std::string words(int n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

// An index that is a literal at or past the declared size of its array.
void find_past_end(const CodeBuffer& code, const Symbols& symbols, const ParseFacts& facts, Findings& findings) {
    std::vector<int> starts = instructions(code, 1, code.top());
    std::map<int, std::size_t> order;
    for (std::size_t i = 0; i < starts.size(); ++i) order[starts[i]] = i;
    for (const IndexSite& site : facts.indexes) {
        auto at = order.find(site.position);
        if (at == order.end() || at->second < 2) continue;
        int literal = starts[at->second - 1];
        if (code.byte(literal) != Lit || code.byte(starts[at->second - 2]) != Lvalg) continue;
        const Symbol& array = symbols.get(site.symbol);
        int index = code.operand(literal + 1);
        if (array.kind != SymbolKind::array || index < array.count || index > 32767) continue;
        std::string name = array.name.data();
        std::string reached = variable_at(symbols, array.addr + index);
        add(findings, code.line_at(site.position), Cause::past_end,
            name + "[" + std::to_string(index) + "] is past the end of " + name + " (" + words(array.count) + "): " +
                (reached.empty() ? "it is past the last global variable." : "it is " + reached + "."));
    }
}

// Backslashes as the parser prints them: "\n" is a line end; any other
// backslash is printed, and so is the character after it.
void find_backslashes(const ParseFacts& facts, Findings& findings) {
    for (const StringSite& site : facts.strings) {
        const std::string& s = site.text;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\') continue;
            if (i + 1 == s.size()) {
                add(findings, site.line, Cause::quote_backslash, "");
                continue;
            }
            char next = s[i + 1];
            if (next == 'n') {
                ++i;
            } else if (next > ' ' && next < 127 && !(next == '\\' && i + 2 < s.size() && s[i + 2] == 'n')) {
                add(findings, site.line, Cause::backslash, std::string("\\") + next);
            }
        }
    }
}

void find_defined_twice(const Symbols& symbols, const ParseFacts& facts, Findings& findings) {
    std::map<int, int> first_line;
    for (const FrameRecord& frame : facts.frames) {
        auto [at, fresh] = first_line.emplace(frame.symbol, frame.line);
        if (fresh) continue;
        add(findings, frame.line, Cause::defined_twice,
            std::string(symbols.get(frame.symbol).name.data()) + " is defined twice (first on line " + std::to_string(at->second) + ").");
    }
}

std::string unassigned_text(int line, const std::vector<std::string>& names) {
    bool one = names.size() == 1;
    // A frame lies on the stack wherever the calls before it left the top,
    // so its words hold what any earlier call stored there.
    return listed(names) + (one ? " is" : " are") + " read on line " + std::to_string(line) +
           " before anything is assigned to " +
           (one ? "it: its frame word holds what an earlier call (of any function) left at that address, 0 if no call "
                  "used it yet."
                : "them: their frame words hold what earlier calls (of any function) left at those addresses, 0 where "
                  "no call used them yet.");
}

std::string complement_text(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& literal : items)
        if (!literal.empty()) text += literal + ", which is true. ";
    return text + "! is the bitwise complement here, not a logical not: it turns a truth value 1 into -2 and 0 into -1, "
                  "and both are true. To test that something is false, compare it with 0, as in (a < b) == 0.";
}

std::string text_of(int line, Cause cause, const std::vector<std::string>& items) {
    switch (cause) {
    case Cause::unassigned_read: return unassigned_text(line, items);
    case Cause::complement: return complement_text(items);
    case Cause::backslash:
        return listed(items) + (items.size() == 1 ? " is printed as it is" : " are printed as they are") +
               ", a backslash and the character after it: in a string only \\n stands for something (a line end).";
    case Cause::quote_backslash:
        return "A backslash does not escape a quote here: the string ends at the quote right after the backslash.";
    case Cause::defined_twice:
    case Cause::past_end: break;
    }
    std::string text;
    for (const std::string& sentence : items) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

}  // namespace

std::vector<Note> learner_notes(const CodeBuffer& code, const Symbols& symbols, const ParseFacts& facts) {
    Findings findings;
    find_defined_twice(symbols, facts, findings);
    find_unassigned_reads(code, facts, findings);
    find_complements(code, findings);
    find_past_end(code, symbols, facts, findings);
    find_backslashes(facts, findings);
    std::vector<Note> notes;
    for (const auto& [key, items] : findings) notes.push_back(Note{key.first, text_of(key.first, key.second, items)});
    return notes;
}

}  // namespace compiler
