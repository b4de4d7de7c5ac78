// Prints the facts that the page shares with the compiler and the machines
// as one ES module on standard output: the opcodes, the memory map, the
// registers, the statuses, the code generator's problem texts, the limits,
// the start-up code and the layout of a trace's event records. Every value
// is read from the C++ table that the compiler or a machine itself uses,
// so the page cannot drift from them;
// explorer/build.mjs runs this program and writes its output to
// src/generated/facts.js before the page is bundled.
//
// Names go to the page in the page's own style: snake_case becomes
// camelCase. Strings are written as JSON strings, which are JavaScript.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/layout.h"
#include "base/limits.h"
#include "base/problem_texts.h"
#include "base/registers.h"
#include "codegen/operands.h"
#include "codegen/passes.h"
#include "driver/trace.h"
#include "frontend/lexer.h"
#include "frontend/symbols.h"
#include "icode/opcode_descriptions.h"
#include "icode/opcodes.h"
#include "icode/startup.h"
#include "machines/statuses.h"

namespace facts {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;  // UTF-8 goes through as it is
        }
    }
    return out + "\"";
}

std::string camel(const char* name) {
    std::string out;
    bool upper = false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(*c - 'a' + 'A') : *c;
        upper = false;
    }
    return out;
}

// A problem's text as the page matches it: without its line end.
std::string problem_text(const char* text) {
    std::string s = text;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void export_begin(const char* name, const char* comment) {
    std::printf("\n// %s\nexport const %s = ", comment, name);
}

void print_opcodes() {
    export_begin("opcodes", "The icode opcodes by number: name, bytes with operands, operand count, description.");
    std::printf("[\n");
    for (int op = 0; op < compiler::opcode_count; ++op) {
        const auto b = static_cast<std::uint8_t>(op);
        std::printf("  { name: %s, size: %d, operands: %d, text: %s },\n",
                    quoted(compiler::opcode_name(b)).c_str(), compiler::opcode_size(b),
                    compiler::operand_count(b), quoted(compiler::opcode_descriptions[op].text).c_str());
    }
    std::printf("];\n");
}

void print_layout() {
    export_begin("memoryMap", "The memory map of a compiled program, in words: each region starts above its word.");
    std::printf("{ words: %d, saveStack: %d, globals: %d, frames: %d };\n", base::memory_words,
                base::save_stack_start, base::globals_start, base::frames_start);
    export_begin("objectFile", "The object file's header.");
    std::printf("{ magic: %d, version: %d, headerBytes: %d };\n", base::object_magic, base::object_version,
                base::object_header_bytes);
}

void print_registers() {
    export_begin("registers", "The target's registers: the name of each by number, and the named ones' numbers.");
    std::printf("{\n  names: [");
    for (int r = 0; r < base::register_count; ++r)
        std::printf("%s%s", r ? ", " : "", quoted(base::register_name(r)).c_str());
    std::printf("],\n");
    for (const base::NamedRegister& n : base::named_registers) std::printf("  %s: %d,\n", n.name, n.number);
    std::printf("};\n");
}

void print_statuses() {
    export_begin("statuses", "The exit statuses of both machines by number: name and meaning.");
    std::printf("[\n");
    for (const machines::StatusInfo& s : machines::status_table)
        std::printf("  { status: %d, name: %s, meaning: %s },\n", static_cast<int>(s.status),
                    quoted(camel(s.name)).c_str(), quoted(s.meaning).c_str());
    std::printf("];\n");
    export_begin("status", "The exit statuses by name.");
    std::printf("{\n");
    for (const machines::StatusInfo& s : machines::status_table)
        std::printf("  %s: %d,\n", camel(s.name).c_str(), static_cast<int>(s.status));
    std::printf("};\n");
    export_begin("endless", "A run that reached the step limit, in words: before and after its number of steps.");
    std::printf("{ before: %s, after: %s };\n", quoted(machines::endless_before).c_str(),
                quoted(machines::endless_after).c_str());
}

void print_problems() {
    export_begin("problems", "The code generator's problem texts, without their line ends.");
    std::printf("{\n");
    for (const base::ProblemText& p : base::problem_texts)
        std::printf("  %s: %s,\n", camel(p.name).c_str(), quoted(problem_text(p.text)).c_str());
    std::printf("};\n");
    export_begin("assemblyProblems", "The problems written into the assembly as lines of their own, in place of code.");
    std::printf("[");
    const char* separator = "";
    for (const base::ProblemText& p : base::problem_texts) {
        if (p.place != base::ProblemPlace::assembly_line) continue;
        std::printf("%s%s", separator, quoted(problem_text(p.text)).c_str());
        separator = ", ";
    }
    std::printf("];\n");
}

// Each limit as the most a program may have or do.
void print_limits() {
    export_begin("limits", "The most a source, a program or a run may have: bytes, characters, names, steps.");
    std::printf("{\n");
    std::printf("  sourceBytes: %d,\n", base::source_capacity);
    std::printf("  tokenCharacters: %d,\n", compiler::token_text_capacity - 1);
    std::printf("  nameCharacters: %d,\n", compiler::name_capacity - 1);
    std::printf("  globals: %d,\n", compiler::global_limit - 1);  // main is one of them
    std::printf("  locals: %d,\n", compiler::local_limit - 1);    // parameters included
    std::printf("  functions: %d,\n", compiler::function_capacity - 1);
    std::printf("  operands: %d,\n", compiler::operand_capacity);  // pending in the code generator
    std::printf("  registers: %d,\n", compiler::last_register);     // r1 .. r28 for expressions
    std::printf("  stepLimit: %llu,\n", static_cast<unsigned long long>(machines::DEFAULT_STEP_LIMIT));
    std::printf("};\n");
}

void print_startup() {
    export_begin("startup", "The start-up code: Call main, then Stop; the first function starts at `end`.");
    std::printf("{ callPosition: %d, stopPosition: %d, end: %d };\n", compiler::startup_call_position,
                compiler::startup_stop_position, compiler::startup_end);
}

void print_trace_records() {
    export_begin("traceRecords", "Each event type's fields in the order of its record in a compile's trace.");
    std::printf("{\n");
    for (const compiler::TraceRecord& r : compiler::trace_records) {
        std::printf("  %s: [", r.type);
        for (std::size_t i = 0; i < r.fields.size() && r.fields[i] != nullptr; ++i)
            std::printf("%s%s", i ? ", " : "", quoted(r.fields[i]).c_str());
        std::printf("],\n");
    }
    std::printf("};\n");
}

}  // namespace facts

int main() {
    std::printf("// Generated by explorer/wasm/facts.cpp from the compiler's and the machines' own tables.\n");
    std::printf("// Do not edit: explorer/build.mjs writes it anew.\n");
    facts::print_opcodes();
    facts::print_layout();
    facts::print_registers();
    facts::print_statuses();
    facts::print_problems();
    facts::print_limits();
    facts::print_startup();
    facts::print_trace_records();
    return 0;
}
