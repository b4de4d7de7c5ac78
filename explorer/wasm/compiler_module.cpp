// The compiler for the page: one C entry point that runs the in-memory
// compile and hands the whole result to JavaScript as one JSON text.
// Every byte of the outputs is written as itself when it is printable
// ASCII and as \u00XX otherwise, so the text is pure ASCII and JSON.parse
// gives strings that hold one character per byte, its code the byte.
// The text stays in a buffer of this module until the next call.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/api.h"

namespace explorer {

class JsonWriter {
public:
    std::string text;

    void bytes(std::string_view value) {
        fresh = false;
        text.push_back('"');
        for (char c : value) byte(static_cast<unsigned char>(c));
        text.push_back('"');
    }
    void number(long long value) {
        fresh = false;
        text += std::to_string(value);
    }
    void boolean(bool value) {
        fresh = false;
        text += value ? "true" : "false";
    }
    void null() {
        fresh = false;
        text += "null";
    }
    void key(const char* name) {
        separate();
        text.push_back('"');
        text += name;
        text += "\":";
        fresh = true;
    }
    void open(char bracket) {
        separate();
        text.push_back(bracket);
        fresh = true;
    }
    void close(char bracket) {
        text.push_back(bracket);
        fresh = false;
    }
    // Before a value inside an array.
    void item() { separate(); }
    void numbers(const std::vector<int>& values) {
        open('[');
        for (int v : values) {
            item();
            number(v);
        }
        close(']');
    }

private:
    bool fresh = true;

    void separate() {
        if (!fresh) text.push_back(',');
        fresh = false;
    }
    void byte(unsigned char c) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text.push_back(static_cast<char>(c));
            return;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        text += escape;
    }
};

void write_file(JsonWriter& json, const char* name, const compiler::OutputFile& file) {
    json.key(name);
    if (file.written) json.bytes(file.bytes);
    else json.null();
}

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

std::string to_json(const compiler::Result& r) {
    JsonWriter json;
    json.open('{');
    json.key("stdout"); json.bytes(r.stdout_text);
    json.key("status"); json.number(r.status);
    write_file(json, "t3", r.t3);
    write_file(json, "out", r.out);
    write_file(json, "lst", r.lst);
    json.key("t3Name"); json.bytes(r.t3_name);
    json.key("outName"); json.bytes(r.out_name);
    json.key("lstName"); json.bytes(r.lst_name);
    json.key("lineOfPosition"); json.numbers(r.line_of_position);
    json.key("lstPositions"); json.numbers(r.lst_positions);
    json.key("t3Positions"); json.numbers(r.t3_positions);
    json.key("problems"); write_problems(json, r.problems);
    json.key("functions"); write_functions(json, r.functions);
    json.key("globals"); write_variables(json, r.globals);
    json.key("errorLine"); json.number(r.error_line);
    json.close('}');
    return json.text;
}

std::string last_json;

}  // namespace explorer

extern "C" {

// Compiles `length` bytes at `source` as `compile NAME` would (NAME is the
// NUL-terminated `name`); returns the result as a NUL-terminated JSON text
// that stays valid until the next call.
const char* explorer_compile(const char* source, int length, const char* name) {
    std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    compiler::Result result = compiler::compile_source(std::string_view(source, size), name);
    explorer::last_json = explorer::to_json(result);
    return explorer::last_json.c_str();
}

}
