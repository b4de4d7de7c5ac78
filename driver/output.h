// The one output stream and the one writer that formats text into it.
// The driver opens each output file into `output_file` in turn; every other
// module writes through `put` and never opens or closes a file. While
// `output_muted` is set (the code generator's analysis pass), `put` formats
// nothing at all.
//
// Text is formatted into a process-wide buffer that goes to `output_file`
// whenever it fills and at `flush_output`. The templates use only the
// conversions %d, %s and %5d; `put` formats them exactly as printf does,
// and the format attribute makes the compiler check every template against
// its arguments.
#pragma once

#include <cstddef>
#include <cstdio>

extern std::FILE* output_file;
extern bool output_muted;

// Formats one template into the output. A template is a constant text that
// lasts as long as the process (a literal or a named constant): its split
// into pieces is kept by its address.
[[gnu::format(printf, 1, 2)]] void put(const char* format, ...);

// Formats one template into `text` (of `capacity` bytes, NUL included),
// cutting what does not fit.
[[gnu::format(printf, 3, 4)]] void format_text(char* text, std::size_t capacity, const char* format, ...);

// Writes one byte (the object file's bytes).
void put_byte(unsigned value);

// Hands the buffered text to `output_file`; false when the write failed.
bool flush_output();

// Drops buffered text that was not yet written.
void discard_output();
