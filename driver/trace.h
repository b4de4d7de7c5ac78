// A compile with its trace: the compile of compile_source watched by an
// observer that keeps every event as a short record of 32-bit integers
// (texts as indexes into a table of the texts the trace names, assembly as
// byte offsets into the compile's .t3 text), and beside it what a
// step-by-step view starts from: the source lexed alone, the code in the
// order emitted (each instruction with the token read last when it was
// emitted), the patches, the global table at the end and the locals of
// each function definition, all gathered from the events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/api.h"

namespace compiler {

struct TraceToken {
    int kind;
    std::string text;  // a string without its quotes
    int line;          // the lexer's line once the token is read

    bool operator==(const TraceToken&) const = default;
};

struct TraceInstruction {
    int position;
    int op;
    int line;
    int token;  // index in `tokens` of the token read last, -1 before the first
};

struct TracePatch {
    int position;
    int value;
};

struct TraceSymbol {
    std::string name;
    int kind;  // 0 none, 1 array, 2 scalar, 3 function, 4 local
    int addr;
    int count;
};

struct TraceLocal {
    std::string name;
    int addr;  // frame index, parameters first
};

struct TraceFunction {
    std::string name;
    std::vector<TraceLocal> locals;  // as the definition ends (or as an error leaves it)
};

// Each event type's record, after the index of its type's name: its
// fields in order, written as `name` a number, `$name` the index of a text
// in `texts`, `name*` a count and then that many numbers, `name@` a code
// generator state (the register counter, the stack's depth, then the
// index of each entry's text, bottom first), `#asm` the assembly's first
// byte, its end and its count of lines. The recorder writes the fields in
// this order, and the page reads them by this table.
struct TraceRecord {
    const char* type;
    std::array<const char*, 7> fields;  // the unused ones null
};

inline constexpr std::array<TraceRecord, 9> trace_records{{
    {"token", {"kind", "$name", "$text", "line", "offset", "length"}},
    {"enter", {"$rule"}},
    {"leave", {"$rule"}},
    {"symbol", {"$op", "$table", "index", "$name", "kind", "addr", "count"}},
    {"emit", {"pos", "$op", "line", "operands*"}},
    {"patch", {"pos", "old", "value", "$why"}},
    {"error", {"$text", "line"}},
    {"pass", {"$name"}},
    {"translate", {"pos", "$op", "#asm", "before@", "after@"}},
}};

// The integers that the fields of `type` up to its first of varying
// length take: the count a recorder writes in one step.
constexpr int trace_fixed_integers(std::string_view type) {
    for (const TraceRecord& r : trace_records) {
        if (std::string_view(r.type) != type) continue;
        int n = 0;
        for (const char* f : r.fields) {
            if (f == nullptr) break;
            std::string_view field(f);
            if (field == "#asm") n += 3;
            else if (field.ends_with('*')) return n + 1;
            else if (field.ends_with('@')) return n;
            else ++n;
        }
        return n;
    }
    return -1;
}

// The events, one record after another (trace_records), each field a
// number or the index of a text in `texts`.
struct TraceEvents {
    std::vector<std::int32_t> records;
    std::vector<std::int32_t> starts;  // where each event's record begins
    std::vector<std::string> texts;    // each text once
};

struct Trace {
    Result result;
    std::vector<TraceToken> tokens;  // up to the end of the text, an unknown character or a lexer error
    std::optional<std::string> lex_error;
    std::vector<TraceInstruction> code;
    std::vector<TracePatch> patches;
    std::vector<TraceSymbol> globals;  // table order from entry 1; empty unless the status is 0
    std::vector<TraceFunction> functions;
    TraceEvents events;
};

// Compiles as compile_source(source, name) does, watching every step.
Trace trace_source(std::string_view source, std::string_view name);

// The trace's lists as one JSON object {tokens, lexError, code, patches,
// globals, functions, texts, rules}: all but the events' records, which a
// reader takes as integers. Every byte of a text is itself when it is
// printable ASCII and \u00XX otherwise.
std::string trace_json(const Trace& trace);

// The tokens of `source` read by the lexer alone, from the start of the
// text; `error` gets the message of a lexer error that ends them.
std::vector<TraceToken> lex_alone(std::string_view source, std::optional<std::string>& error);

}  // namespace compiler
