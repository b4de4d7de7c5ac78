// The reporting procedures of the front end and the code generator.
#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "frontend/lexer.h"
#include "frontend/source.h"

constexpr char kLineFormat[] = "line %d near '%s' : %s\n";

void fatal_error(const char* message) {
    std::printf(kLineFormat, line_number, token_text.data(), message);
    throw CompileAbort{};
}

void fatal_plain(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    throw CompileAbort{};
}

void expect_token(int kind, const char* message) {
    if (token_kind != kind) fatal_error(message);
}

void check_syntax(int result) {
    if (result == 0) fatal_error("syntax");
}

void check_kind(int kind, int wanted) {
    if (kind != wanted) fatal_error("identifier type mismatch");
}
