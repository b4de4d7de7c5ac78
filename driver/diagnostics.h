// Diagnostics: every error ends the compile with one message on standard
// output. The reporting procedures print the message and throw
// `CompileAbort`; the process entry catches it and returns -1, so one
// compile can end without ending the process.
#pragma once

#include <string>

struct CompileAbort {};

extern std::string* message_string;  // when set, messages go here instead of standard output
extern int error_line;               // the line of the last "line N near" message, 0 for none

// Prints `text` as it is.
void print_message(const char* text);

// Prints "line %d near '%s' : %s\n" with the current line and token text.
[[noreturn]] void fatal_error(const char* message);

// Prints a message that stands alone, without line and token (the
// template carries its own line end).
[[noreturn, gnu::format(printf, 1, 2)]] void fatal_plain(const char* format, ...);

// Ends the compile with `message` unless the current token is `kind`.
void expect_token(int kind, const char* message);

// Ends the compile with "syntax" when a required construct was absent.
void check_syntax(int result);

// Ends the compile with "identifier type mismatch" when kinds differ.
void check_kind(int kind, int wanted);
