// The one output stream and the one writer that formats text into it.
// The driver opens each output file into `output_file` in turn; every other
// module writes through `put` and never opens or closes a file. While
// `output_muted` is set (the code generator's analysis pass), `put` formats
// nothing at all.
#pragma once

#include <cstdio>

extern std::FILE* output_file;
extern bool output_muted;

// Formats one template into `output_file`.
[[gnu::format(printf, 1, 2)]] void put(const char* format, ...);

// Writes one byte into `output_file` (the object file's bytes).
void put_byte(unsigned value);
