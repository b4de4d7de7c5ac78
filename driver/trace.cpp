// The traced compile. A recorder observes compile_source: each event is
// appended to the JSON array as it comes, and the tables a view starts
// from are filled on the way. The assembly that a translation wrote is
// known only by its offsets in the assembly text while the compile runs,
// so each translation event leaves a gap that is filled with its lines
// once the text is complete.
#include "driver/trace.h"

#include <algorithm>
#include <charconv>
#include <memory>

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

};

// An operand stack entry as a short JSON string: a constant as itself, a
// register as rN, an address as the target machine computes it (a local's
// bp-N, a global's absolute word) and a value as its address in brackets.
void write_entry(Json& json, const base::StackEntry& e) {
    long long global = static_cast<long long>(base::globals_start) + e.value;
    switch (e.kind) {
    case Lit: json.raw("\""); json.number(e.value); break;
    case Lval: json.raw("\"bp-"); json.number(e.value); break;
    case Rval: json.raw("\"[bp-"); json.number(e.value); json.raw("]"); break;
    case Lvalg: json.raw("\""); json.number(global); break;
    case Rvalg: json.raw("\"["); json.number(global); json.raw("]"); break;
    default: json.raw("\"r"); json.number(e.value); break;
    }
    json.raw("\"");
}

void write_state(Json& json, const base::GeneratorState& state) {
    json.raw("{\"stack\":[");
    for (std::size_t i = 0; i < state.stack.size(); ++i) {
        if (i > 0) json.raw(",");
        write_entry(json, state.stack[i]);
    }
    json.raw("],\"registers\":");
    json.number(state.registers);
    json.raw("}");
}

// Where a translation's assembly lines go: the end of its event's text so
// far, and the assembly text's bytes it wrote.
struct AsmGap {
    std::size_t at;
    std::size_t begin, end;
};

class Recorder : public base::CompileObserver {
public:
    explicit Recorder(Trace& trace) : trace_(trace) { events_.raw("["); }

    void token(int kind, std::string_view text, int line, int offset, int length) override {
        ++tokens_read_;
        start("token");
        events_.key("kind"); events_.number(kind);
        events_.key("name"); events_.bytes(token_name(kind));
        events_.key("text"); events_.bytes(text);
        events_.key("line"); events_.number(line);
        events_.key("offset"); events_.number(offset);
        events_.key("length"); events_.number(length);
        events_.raw("}");
    }

    void enter(const char* rule) override {
        rule_event("enter", rule);
        if (std::string_view(rule) == "parse_function_definition") {
            trace_.functions.push_back(TraceFunction{});
            in_definition_ = true;
            name_pending_ = true;
        }
    }

    void leave(const char* rule) override {
        rule_event("leave", rule);
        if (std::string_view(rule) == "parse_function_definition") in_definition_ = false;
    }

    void symbol(base::SymbolOp op, base::SymbolTable table, const base::SymbolFacts& s) override {
        bool local = table == base::SymbolTable::local;
        start("symbol");
        events_.key("op"); events_.bytes(op == base::SymbolOp::add ? "add" : "lookup");
        events_.key("table"); events_.bytes(local ? "local" : "global");
        events_.key("index"); events_.number(s.index);
        events_.key("name"); events_.bytes(s.name);
        events_.key("kind"); events_.number(s.kind);
        events_.key("addr"); events_.number(s.addr);
        events_.key("count"); events_.number(s.count);
        events_.raw("}");
        note_symbol(op, local, s);
    }

    void emit(int position, int op, const int* operands, int count, int line) override {
        start("emit");
        events_.key("pos"); events_.number(position);
        events_.key("op"); events_.bytes(opcode_name(static_cast<std::uint8_t>(op)));
        events_.key("operands"); events_.raw("[");
        for (int i = 0; i < count; ++i) {
            if (i > 0) events_.raw(",");
            events_.number(operands[i]);
        }
        events_.raw("]");
        events_.key("line"); events_.number(line);
        events_.raw("}");
        trace_.code.push_back(TraceInstruction{position, op, line, tokens_read_ - 1});
    }

    void patch(int position, int old_value, int value, base::PatchReason why) override {
        start("patch");
        events_.key("pos"); events_.number(position);
        events_.key("old"); events_.number(old_value);
        events_.key("value"); events_.number(value);
        events_.key("why"); events_.bytes(base::patch_reason_name(why));
        events_.raw("}");
        trace_.patches.push_back(TracePatch{position, value});
    }

    void error(std::string_view text, int line) override {
        start("error");
        events_.key("text"); events_.bytes(text);
        events_.key("line"); events_.number(line);
        events_.raw("}");
    }

    void pass(const char* name) override {
        start("pass");
        events_.key("name"); events_.bytes(name);
        events_.raw("}");
    }

    void translate(int position, int op, const base::GeneratorState& before, const base::GeneratorState& after,
                   std::size_t text_begin, std::size_t text_end) override {
        start("translate");
        events_.key("pos"); events_.number(position);
        events_.key("op"); events_.bytes(opcode_name(static_cast<std::uint8_t>(op)));
        events_.key("before"); write_state(events_, before);
        events_.key("after"); write_state(events_, after);
        events_.key("asm");
        gaps_.push_back(AsmGap{events_.text.size(), text_begin, text_end});
        events_.raw("}");
    }

    // The events with each translation's lines, once the compile is done.
    void finish() {
        events_.raw("]");
        const std::string& asm_text = trace_.result.t3.bytes;
        Json out;
        out.text.reserve(events_.text.size() + asm_text.size() + asm_text.size() / 8);
        std::size_t copied = 0;
        for (const AsmGap& gap : gaps_) {
            out.raw(std::string_view(events_.text).substr(copied, gap.at - copied));
            write_lines(out, asm_text, gap.begin, gap.end);
            copied = gap.at;
        }
        out.raw(std::string_view(events_.text).substr(copied));
        trace_.events = std::move(out.text);
        events_.text.clear();
        fill_globals();
    }

private:
    void start(const char* type) {
        events_.raw(first_ ? "{" : ",{");
        first_ = false;
        events_.key("t", true);
        events_.bytes(type);
    }

    void rule_event(const char* type, const char* rule) {
        start(type);
        events_.key("rule"); events_.bytes(rule);
        events_.raw("}");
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

    // The lines of text[begin, end), each without its line end.
    static void write_lines(Json& out, const std::string& text, std::size_t begin, std::size_t end) {
        end = std::min(end, text.size());
        out.raw("[");
        for (std::size_t at = begin; at < end;) {
            std::size_t stop = text.find('\n', at);
            if (stop == std::string::npos || stop > end) stop = end;
            if (at > begin) out.raw(",");
            out.bytes(std::string_view(text).substr(at, stop - at));
            at = stop + 1;
        }
        out.raw("]");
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
    Json events_;
    bool first_ = true;
    std::vector<AsmGap> gaps_;
    std::vector<TraceSymbol> added_;
    int tokens_read_ = 0;
    bool in_definition_ = false;
    bool name_pending_ = false;
};

void write_tokens(Json& json, const std::vector<TraceToken>& tokens) {
    json.raw("[");
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        json.raw(i > 0 ? ",{" : "{");
        json.key("kind", true); json.number(tokens[i].kind);
        json.key("text"); json.bytes(tokens[i].text);
        json.key("line"); json.number(tokens[i].line);
        json.raw("}");
    }
    json.raw("]");
}

void write_code(Json& json, const std::vector<TraceInstruction>& code) {
    json.raw("[");
    for (std::size_t i = 0; i < code.size(); ++i) {
        json.raw(i > 0 ? ",{" : "{");
        json.key("pos", true); json.number(code[i].position);
        json.key("op"); json.bytes(opcode_name(static_cast<std::uint8_t>(code[i].op)));
        json.key("line"); json.number(code[i].line);
        json.key("token"); json.number(code[i].token);
        json.raw("}");
    }
    json.raw("]");
}

void write_patches(Json& json, const std::vector<TracePatch>& patches) {
    json.raw("[");
    for (std::size_t i = 0; i < patches.size(); ++i) {
        json.raw(i > 0 ? ",{" : "{");
        json.key("pos", true); json.number(patches[i].position);
        json.key("value"); json.number(patches[i].value);
        json.raw("}");
    }
    json.raw("]");
}

void write_globals(Json& json, const std::vector<TraceSymbol>& globals) {
    json.raw("[");
    for (std::size_t i = 0; i < globals.size(); ++i) {
        json.raw(i > 0 ? ",{" : "{");
        json.key("name", true); json.bytes(globals[i].name);
        json.key("kind"); json.number(globals[i].kind);
        json.key("addr"); json.number(globals[i].addr);
        json.key("count"); json.number(globals[i].count);
        json.raw("}");
    }
    json.raw("]");
}

void write_functions(Json& json, const std::vector<TraceFunction>& functions) {
    json.raw("[");
    for (std::size_t i = 0; i < functions.size(); ++i) {
        json.raw(i > 0 ? ",{" : "{");
        json.key("name", true); json.bytes(functions[i].name);
        json.key("locals"); json.raw("[");
        for (std::size_t k = 0; k < functions[i].locals.size(); ++k) {
            json.raw(k > 0 ? ",{" : "{");
            json.key("name", true); json.bytes(functions[i].locals[k].name);
            json.key("addr"); json.number(functions[i].locals[k].addr);
            json.raw("}");
        }
        json.raw("]}");
    }
    json.raw("]");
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
    json.text.reserve(trace.events.size() + 1024);
    json.raw("{");
    json.key("tokens", true); write_tokens(json, trace.tokens);
    json.key("lexError");
    if (trace.lex_error) json.bytes(*trace.lex_error);
    else json.raw("null");
    json.key("code"); write_code(json, trace.code);
    json.key("patches"); write_patches(json, trace.patches);
    json.key("globals"); write_globals(json, trace.globals);
    json.key("functions"); write_functions(json, trace.functions);
    json.key("events"); json.raw(trace.events);
    json.key("rules"); write_rules(json);
    json.raw("}");
    return json.text;
}

}  // namespace compiler
