// Diagnostics: every error ends the compile with one message on standard
// output. The reporting procedures print the message and throw
// `CompileAbort`; the process entry catches it and returns -1, so one
// compile can end without ending the process.
#pragma once

struct CompileAbort {};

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
