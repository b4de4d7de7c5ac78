// The reporting procedures of the front end and the code generator.
#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "frontend/lexer.h"
#include "frontend/source.h"

// Formats messages and sends them to standard output or, when message_string is set, to the end of
// that string. The fatal procedures print first and then throw, so the text is complete before the
// compile unwinds; the checks below end in fatal_error.
std::string* message_string = nullptr;
int error_line = 0;

constexpr char kLineFormat[] = "line %d near '%s' : %s\n";

static void vprint_message(const char* format, std::va_list args) {
    if (message_string == nullptr) {
        std::vprintf(format, args);
        return;
    }
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (length <= 0) return;
    std::size_t start = message_string->size();
    // The extra character holds the terminator that vsnprintf writes, and the last resize removes
    // it: 2 characters plus a message of 5 grow to 8, then shrink to 7.
    message_string->resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message_string->data() + start, static_cast<std::size_t>(length) + 1, format, args);
    message_string->resize(start + static_cast<std::size_t>(length));
}

static void print_formatted(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vprint_message(format, args);
    va_end(args);
}

// Passing the text as an argument keeps a percent sign in it from being read as a format.
void print_message(const char* text) { print_formatted("%s", text); }

void fatal_error(const char* message) {
    error_line = line_number;
    print_formatted(kLineFormat, line_number, token_text.data(), message);
    throw CompileAbort{};
}

void fatal_plain(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vprint_message(format, args);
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
