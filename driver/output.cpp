// The output writer: formatted printing of fixed templates into the current
// output file, skipped while the analysis pass runs.
#include "driver/output.h"

#include <cstdarg>

std::FILE* output_file = nullptr;
bool output_muted = false;

void put(const char* format, ...) {
    if (output_muted || output_file == nullptr) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(output_file, format, args);
    va_end(args);
}

void put_byte(unsigned value) {
    if (output_muted || output_file == nullptr) return;
    std::fputc(static_cast<int>(value & 0xFFu), output_file);
}
