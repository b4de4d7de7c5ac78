// The compiler for the page: explorer_compile runs the in-memory compile
// and keeps its result until the next call. The small parts (status,
// names, problems, symbols, which files are written) come back as one
// JSON text; the large ones are read straight from this module's memory:
// the printed text and the three files as bytes (explorer_bytes), the
// position tables as 32-bit integers (explorer_ints). In the JSON every
// byte of a name or message is itself when it is printable ASCII and
// \u00XX otherwise, so JSON.parse gives strings of one character per byte.
// A traced compile (explorer_trace) comes back the same way: its lists and
// texts as JSON, its event records as integers (explorer_trace_ints) and
// its assembly text as bytes (explorer_trace_assembly).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/api.h"
#include "driver/trace.h"
#include "explorer/wasm/json.h"

namespace explorer {

void write_variables(JsonWriter& json, const std::vector<compiler::Variable>& variables) {
    json.open('[');
    for (const auto& v : variables) {
        json.open('{');
        json.key("name"); json.bytes(v.name);
        json.key("offset"); json.number(v.offset);
        json.key("size"); json.number(v.size);
        json.key("isArray"); json.boolean(v.is_array);
        json.close('}');
    }
    json.close(']');
}

void write_functions(JsonWriter& json, const std::vector<compiler::Function>& functions) {
    json.open('[');
    for (const auto& f : functions) {
        json.open('{');
        json.key("name"); json.bytes(f.name);
        json.key("position"); json.number(f.position);
        json.key("parameters"); json.number(f.parameters);
        json.key("locals"); write_variables(json, f.locals);
        json.close('}');
    }
    json.close(']');
}

void write_problems(JsonWriter& json, const std::vector<compiler::Problem>& problems) {
    json.open('[');
    for (const auto& p : problems) {
        json.open('{');
        json.key("position"); json.number(p.position);
        json.key("text"); json.bytes(p.text);
        json.close('}');
    }
    json.close(']');
}

void write_notes(JsonWriter& json, const std::vector<compiler::Note>& notes) {
    json.open('[');
    for (const auto& n : notes) {
        json.open('{');
        json.key("line"); json.number(n.line);
        json.key("text"); json.bytes(n.text);
        json.close('}');
    }
    json.close(']');
}

// The place to act on a fatal error, or null when the error has none.
void write_mark(JsonWriter& json, const base::ErrorMark& m) {
    if (m.kind == base::MarkKind::none) {
        json.null();
        return;
    }
    json.open('{');
    json.key("kind"); json.bytes(m.kind == base::MarkKind::at_token ? "atToken" : "expectedAfterPrevious");
    json.key("line"); json.number(m.line);
    json.key("column"); json.number(m.column);
    json.key("offset"); json.number(m.offset);
    json.key("length"); json.number(m.length);
    json.close('}');
}

std::string to_json(const compiler::Result& r) {
    JsonWriter json;
    json.open('{');
    json.key("status"); json.number(r.status);
    json.key("t3Written"); json.boolean(r.t3.written);
    json.key("outWritten"); json.boolean(r.out.written);
    json.key("lstWritten"); json.boolean(r.lst.written);
    json.key("t3Name"); json.bytes(r.t3_name);
    json.key("outName"); json.bytes(r.out_name);
    json.key("lstName"); json.bytes(r.lst_name);
    json.key("problems"); write_problems(json, r.problems);
    json.key("functions"); write_functions(json, r.functions);
    json.key("globals"); write_variables(json, r.globals);
    json.key("errorLine"); json.number(r.error_line);
    json.key("errorMark"); write_mark(json, r.error_mark);
    json.key("notes"); write_notes(json, r.notes);
    json.close('}');
    return json.text;
}

// The latest compile, read by the accessors below.
struct Latest {
    compiler::Result result;
    std::string json;
};

Latest latest;

// The latest traced compile and the JSON of its lists.
struct LatestTrace {
    compiler::Trace trace;
    std::string json;
};

LatestTrace latest_trace;

const std::vector<std::int32_t>* trace_ints_of(int which) {
    switch (which) {
    case 0: return &latest_trace.trace.events.records;
    case 1: return &latest_trace.trace.events.starts;
    default: return nullptr;
    }
}

const std::string* bytes_of(int which) {
    switch (which) {
    case 0: return &latest.result.stdout_text;
    case 1: return &latest.result.t3.bytes;
    case 2: return &latest.result.out.bytes;
    case 3: return &latest.result.lst.bytes;
    default: return nullptr;
    }
}

const std::vector<int>* ints_of(int which) {
    switch (which) {
    case 0: return &latest.result.line_of_position;
    case 1: return &latest.result.lst_positions;
    case 2: return &latest.result.t3_positions;
    default: return nullptr;
    }
}

}  // namespace explorer

extern "C" {

// Compiles `length` bytes at `source` as `compile NAME` would (NAME is the
// NUL-terminated `name`); returns the result as a NUL-terminated JSON text
// that stays valid until the next call.
const char* explorer_compile(const char* source, int length, const char* name) {
    std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    explorer::latest.result = compiler::compile_source(std::string_view(source, size), name);
    explorer::latest.json = explorer::to_json(explorer::latest.result);
    return explorer::latest.json.c_str();
}

// The bytes of the latest compile's stdout (0), .t3 (1), .out (2) or .lst (3).
const char* explorer_bytes(int which) {
    const std::string* bytes = explorer::bytes_of(which);
    return bytes != nullptr ? bytes->data() : nullptr;
}

int explorer_bytes_size(int which) {
    const std::string* bytes = explorer::bytes_of(which);
    return bytes != nullptr ? static_cast<int>(bytes->size()) : 0;
}

// The latest compile's line of each code position (0), code position of
// each listing line (1) or of each assembly line (2).
const int* explorer_ints(int which) {
    const std::vector<int>* ints = explorer::ints_of(which);
    return ints != nullptr ? ints->data() : nullptr;
}

int explorer_ints_size(int which) {
    const std::vector<int>* ints = explorer::ints_of(which);
    return ints != nullptr ? static_cast<int>(ints->size()) : 0;
}

// Compiles as explorer_compile does, watching every step; returns the
// trace's lists as a NUL-terminated JSON text (driver/trace.h) that stays
// valid until the next call, as do its events and assembly below. The
// latest result of explorer_compile stays as it is.
const char* explorer_trace(const char* source, int length, const char* name) {
    std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    explorer::latest_trace.trace = compiler::trace_source(std::string_view(source, size), name);
    explorer::latest_trace.json = compiler::trace_json(explorer::latest_trace.trace);
    return explorer::latest_trace.json.c_str();
}

int explorer_trace_size() { return static_cast<int>(explorer::latest_trace.json.size()); }

// The latest trace's event records (0) or where each event's record
// begins (1), as 32-bit integers.
const std::int32_t* explorer_trace_ints(int which) {
    const std::vector<std::int32_t>* ints = explorer::trace_ints_of(which);
    return ints != nullptr ? ints->data() : nullptr;
}

int explorer_trace_ints_size(int which) {
    const std::vector<std::int32_t>* ints = explorer::trace_ints_of(which);
    return ints != nullptr ? static_cast<int>(ints->size()) : 0;
}

// The latest trace's assembly text, whose bytes its translations name.
const char* explorer_trace_assembly() { return explorer::latest_trace.trace.result.t3.bytes.data(); }

int explorer_trace_assembly_size() { return static_cast<int>(explorer::latest_trace.trace.result.t3.bytes.size()); }

}
