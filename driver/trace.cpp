// The traced compile. A recorder observes compile_source and appends each
// event as it comes as one record of integers: the index of its type's
// name, then its fields, a text as its index in the trace's table of texts
// (each text kept once: the compiler's own names found by their address,
// the others by their bytes). A translation's assembly is a range of bytes
// of the assembly text; its count of lines is filled in once the text is
// complete. The tables a view starts from are filled on the way.
#include "driver/trace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <unordered_map>

#include "base/json_bytes.h"
#include "base/layout.h"
#include "frontend/grammar.h"
#include "frontend/lexer.h"
#include "frontend/symbols.h"
#include "icode/opcodes.h"

namespace compiler {

namespace {

// JSON text written piece by piece: the caller places the commas.
class Json {
public:
    std::string text;

    void raw(std::string_view piece) { text += piece; }
    void number(long long value) {
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;  // 24 characters hold every long long
        text.append(digits, end);
    }

    // A string of one character per byte.
    void bytes(std::string_view value) { base::append_json_bytes(text, value); }

    // "name": as the start of a field, after a comma unless it is the first.
    void key(const char* name, bool first = false) {
        if (!first) text.push_back(',');
        text.push_back('"');
        text += name;
        text += "\":";
    }

    // An array of `items`, each written by `item` between the commas.
    template <typename T, typename Item>
    void list(const std::vector<T>& items, Item item) {
        text.push_back('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) text.push_back(',');
            item(items[i]);
        }
        text.push_back(']');
    }
};

// The trace's texts, each once, by its index.
class Texts {
public:
    explicit Texts(std::vector<std::string>& list) : list_(list) {}

    std::int32_t of(std::string_view text) {
        auto found = by_text_.find(text);
        if (found != by_text_.end()) return found->second;
        auto index = static_cast<std::int32_t>(list_.size());
        list_.emplace_back(text);
        by_text_.emplace(list_.back(), index);
        return index;
    }

    // A name the compiler keeps for the whole compile (a rule, an opcode),
    // found by its address in a small table before its bytes are hashed.
    std::int32_t of_name(const char* name) {
        Seen& seen = names_[(reinterpret_cast<std::uintptr_t>(name) >> 3) % names_.size()];
        if (seen.name != name) seen = Seen{name, of(name)};
        return seen.index;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Seen {
        const char* name = nullptr;
        std::int32_t index = 0;
    };
    std::vector<std::string>& list_;
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> by_text_;
    std::array<Seen, 256> names_{};
};

// An operand stack entry as a short text: a constant as itself, a register
// as rN, an address as the target machine computes it (a local's bp-N, a
// global's absolute word) and a value as its address in brackets.
std::string entry_text(const base::StackEntry& e) {
    std::string n = std::to_string(e.value);
    std::string global = std::to_string(static_cast<long long>(base::globals_start) + e.value);
    switch (e.kind) {
    case Lit: return n;
    case Lval: return "bp-" + n;
    case Rval: return "[bp-" + n + "]";
    case Lvalg: return global;
    case Rvalg: return "[" + global + "]";
    default: return "r" + n;
    }
}

// The lines of text[begin, end), a last line without its line end included.
std::int32_t count_lines(std::string_view text, std::size_t begin, std::size_t end) {
    std::int32_t lines = 0;
    for (std::size_t at = begin; at < end; ++lines) {
        std::size_t stop = text.find('\n', at);
        at = stop == std::string_view::npos || stop > end ? end : stop + 1;
    }
    return lines;
}

// An event type's name as a template argument: one object for the whole
// program, so its address finds its text at once.
template <std::size_t N>
struct Type {
    char name[N];
    constexpr Type(const char (&text)[N]) { std::copy_n(text, N, name); }
};

// Where a translation's record holds its assembly: the first byte, the end
// and the count of lines follow its type, position and opcode.
constexpr std::size_t asm_field = 3;

class Recorder : public base::CompileObserver {
public:
    explicit Recorder(Trace& trace) : trace_(trace), events_(trace.events), texts_(trace.events.texts) {}

    void token(int kind, std::string_view text, int line, int offset, int length) override {
        ++tokens_read_;
        record<"token">(kind, texts_.of_name(token_name(kind)), texts_.of(text), line, offset, length);
    }

    void enter(const char* rule) override {
        record<"enter">(texts_.of_name(rule));
        if (std::string_view(rule) == "parse_function_definition") {
            trace_.functions.push_back(TraceFunction{});
            in_definition_ = true;
            name_pending_ = true;
        }
    }

    void leave(const char* rule) override {
        record<"leave">(texts_.of_name(rule));
        if (std::string_view(rule) == "parse_function_definition") in_definition_ = false;
    }

    void symbol(base::SymbolOp op, base::SymbolTable table, const base::SymbolFacts& s) override {
        bool local = table == base::SymbolTable::local;
        record<"symbol">(texts_.of_name(op == base::SymbolOp::add ? "add" : "lookup"), texts_.of_name(local ? "local" : "global"),
            s.index, texts_.of(s.name), s.kind, s.addr, s.count);
        note_symbol(op, local, s);
    }

    void emit(int position, int op, const int* operands, int count, int line) override {
        record<"emit">(position, opcode(op), line, count);
        events_.records.insert(events_.records.end(), operands, operands + std::max(count, 0));
        trace_.code.push_back(TraceInstruction{position, op, line, tokens_read_ - 1});
    }

    void patch(int position, int old_value, int value, base::PatchReason why) override {
        record<"patch">(position, old_value, value, texts_.of_name(base::patch_reason_name(why)));
        trace_.patches.push_back(TracePatch{position, value});
    }

    void error(std::string_view text, int line) override {
        record<"error">(texts_.of(text), line);
    }

    void pass(const char* name) override {
        record<"pass">(texts_.of_name(name));
    }

    void translate(int position, int op, const base::GeneratorState& before, const base::GeneratorState& after,
                   std::size_t text_begin, std::size_t text_end) override {
        translations_.push_back(events_.records.size());
        record<"translate">(position, opcode(op), static_cast<std::int32_t>(text_begin), static_cast<std::int32_t>(text_end), 0);
        put_state(before);
        put_state(after);
    }

    // Each translation's assembly in the complete text, and the globals.
    void finish() {
        std::string_view text = trace_.result.t3.bytes;
        for (std::size_t at : translations_) {
            std::int32_t* field = &events_.records[at + asm_field];
            auto begin = std::min<std::size_t>(static_cast<std::size_t>(field[0]), text.size());
            auto end = std::clamp<std::size_t>(static_cast<std::size_t>(field[1]), begin, text.size());
            field[0] = static_cast<std::int32_t>(begin);
            field[1] = static_cast<std::int32_t>(end);
            field[2] = count_lines(text, begin, end);
        }
        fill_globals();
    }

private:
    // An event's record: its type, then the fields of trace_records up to
    // the first of varying length, which the caller puts after it.
    template <Type type, typename... Fields>
    void record(Fields... fields) {
        static_assert(sizeof...(Fields) == trace_fixed_integers(type.name), "the fields of trace_records, in order");
        events_.starts.push_back(static_cast<std::int32_t>(events_.records.size()));
        put(texts_.of_name(type.name), fields...);
    }

    template <typename... Fields>
    void put(Fields... fields) {
        (events_.records.push_back(static_cast<std::int32_t>(fields)), ...);
    }

    std::int32_t opcode(int op) { return texts_.of_name(opcode_name(static_cast<std::uint8_t>(op))); }

    // The register counter, the depth of the stack, then its entries bottom first.
    void put_state(const base::GeneratorState& state) {
        put(state.registers, state.stack.size());
        for (const base::StackEntry& e : state.stack) {
            // The entries seen last at each place of a small table, by their
            // kind and value, before their text is made and hashed.
            Entry& seen = entries_[(static_cast<std::uint32_t>(e.kind) * 31u + static_cast<std::uint32_t>(e.value)) % entries_.size()];
            if (!seen.used || seen.kind != e.kind || seen.value != e.value) seen = Entry{true, e.kind, e.value, texts_.of(entry_text(e))};
            put(seen.index);
        }
    }

    // The function being defined is named by the first global it looks
    // up; its locals are the local entries added while it is parsed.
    void note_symbol(base::SymbolOp op, bool local, const base::SymbolFacts& s) {
        if (in_definition_ && !local && name_pending_) {
            trace_.functions.back().name = s.name;
            name_pending_ = false;
        }
        if (op != base::SymbolOp::add) return;
        if (local && in_definition_) trace_.functions.back().locals.push_back(TraceLocal{s.name, s.addr});
        if (!local) added_.push_back(TraceSymbol{s.name, s.kind, s.addr, s.count});
    }

    // The global table at the end: the entries as added, a function's
    // address being its Func, set when it is defined.
    void fill_globals() {
        if (trace_.result.status != 0) return;
        for (TraceSymbol s : added_) {
            if (s.kind == static_cast<int>(SymbolKind::function)) s.addr = position_of(s.name);
            trace_.globals.push_back(std::move(s));
        }
    }

    int position_of(const std::string& name) const {
        for (const Function& f : trace_.result.functions)
            if (f.name == name) return f.position;
        return 0;
    }

    Trace& trace_;
    TraceEvents& events_;
    Texts texts_;
    struct Entry {
        bool used;
        std::int32_t kind, value, index;
    };
    std::array<Entry, 1024> entries_{};
    std::vector<std::size_t> translations_;                    // where each translation's record begins
    std::vector<TraceSymbol> added_;
    int tokens_read_ = 0;
    bool in_definition_ = false;
    bool name_pending_ = false;
};

void write_tokens(Json& json, const std::vector<TraceToken>& tokens) {
    json.list(tokens, [&](const TraceToken& t) {
        json.raw("{");
        json.key("kind", true); json.number(t.kind);
        json.key("text"); json.bytes(t.text);
        json.key("line"); json.number(t.line);
        json.raw("}");
    });
}

void write_code(Json& json, const std::vector<TraceInstruction>& code) {
    json.list(code, [&](const TraceInstruction& c) {
        json.raw("{");
        json.key("pos", true); json.number(c.position);
        json.key("op"); json.bytes(opcode_name(static_cast<std::uint8_t>(c.op)));
        json.key("line"); json.number(c.line);
        json.key("token"); json.number(c.token);
        json.raw("}");
    });
}

void write_patches(Json& json, const std::vector<TracePatch>& patches) {
    json.list(patches, [&](const TracePatch& p) {
        json.raw("{");
        json.key("pos", true); json.number(p.position);
        json.key("value"); json.number(p.value);
        json.raw("}");
    });
}

void write_globals(Json& json, const std::vector<TraceSymbol>& globals) {
    json.list(globals, [&](const TraceSymbol& g) {
        json.raw("{");
        json.key("name", true); json.bytes(g.name);
        json.key("kind"); json.number(g.kind);
        json.key("addr"); json.number(g.addr);
        json.key("count"); json.number(g.count);
        json.raw("}");
    });
}

void write_functions(Json& json, const std::vector<TraceFunction>& functions) {
    json.list(functions, [&](const TraceFunction& f) {
        json.raw("{");
        json.key("name", true); json.bytes(f.name);
        json.key("locals");
        json.list(f.locals, [&](const TraceLocal& l) {
            json.raw("{");
            json.key("name", true); json.bytes(l.name);
            json.key("addr"); json.number(l.addr);
            json.raw("}");
        });
        json.raw("}");
    });
}

void write_texts(Json& json, const std::vector<std::string>& texts) {
    json.list(texts, [&](const std::string& t) { json.bytes(t); });
}

void write_rules(Json& json) {
    json.raw("{");
    for (std::size_t i = 0; i < grammar_rules.size(); ++i) {
        json.key(grammar_rules[i].procedure, i == 0);
        json.bytes(grammar_rules[i].rule);
    }
    json.raw("}");
}

}  // namespace

std::vector<TraceToken> lex_alone(std::string_view source, std::optional<std::string>& error) {
    std::vector<TraceToken> tokens;
    error.reset();
    base::Report report;
    auto lexer = std::make_unique<Lexer>(report);
    if (!lexer->source().load(reinterpret_cast<const std::uint8_t*>(source.data()), source.size())) return tokens;
    lexer->source().advance();
    try {
        do {
            lexer->next_token();
            tokens.push_back(TraceToken{lexer->kind(), std::string(lexer->shown_text()), lexer->line()});
        } while (lexer->kind() != tkEOF && lexer->kind() != tkUNKNOWN);
    } catch (const base::CompileAbort&) {
        error = report.text();
    }
    return tokens;
}

Trace trace_source(std::string_view source, std::string_view name) {
    Trace trace;
    Recorder recorder(trace);
    trace.result = compile_source(source, name, &recorder);
    recorder.finish();
    trace.tokens = lex_alone(source, trace.lex_error);
    return trace;
}

std::string trace_json(const Trace& trace) {
    Json json;
    json.raw("{");
    json.key("tokens", true); write_tokens(json, trace.tokens);
    json.key("lexError");
    if (trace.lex_error) json.bytes(*trace.lex_error);
    else json.raw("null");
    json.key("code"); write_code(json, trace.code);
    json.key("patches"); write_patches(json, trace.patches);
    json.key("globals"); write_globals(json, trace.globals);
    json.key("functions"); write_functions(json, trace.functions);
    json.key("texts"); write_texts(json, trace.events.texts);
    json.key("rules"); write_rules(json);
    json.raw("}");
    return json.text;
}

}  // namespace compiler
