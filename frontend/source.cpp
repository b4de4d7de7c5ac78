// Reading the source: the whole file goes into a fixed buffer once, and the
// lexer walks it with advance/step_back. Line starts are recorded as the
// lexer counts line ends, so that the code generator can quote any line.
#include "frontend/source.h"

#include <cstdio>

#include "driver/diagnostics.h"

SourceText source;
LineTable lines;
int line_number = 1;
std::uint8_t current_char = end_marker;

constexpr char kCannotOpen[] = "cannot open : %s\n";

void reset_source() {
    source.text_end = 0;
    source.cur_pos = -1;
    lines.line_start.fill(-1);
    line_number = 1;
    current_char = end_marker;
}

// Reads up to the capacity, turning each CR LF pair into LF.
static int read_text(std::FILE* file) {
    int count = 0;
    while (count < source_capacity) {
        int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::fgetc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        source.text[count++] = static_cast<std::uint8_t>(c);
    }
    return count;
}

void read_source(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) fatal_plain(kCannotOpen, path);
    source.text_end = read_text(file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) fatal_plain(kCannotOpen, path);
    source.cur_pos = -1;
    lines.line_start[1] = 0;
}

void set_position(int pos) {
    source.cur_pos = pos;
    current_char = pos < source.text_end ? source.text[pos] : end_marker;
}

void advance() {
    if (source.cur_pos < source.text_end) set_position(source.cur_pos + 1);
}

void step_back() {
    if (source.cur_pos > 0) set_position(source.cur_pos - 1);
}

void start_line() {
    if (line_number >= line_capacity) return;  // cannot happen: one line per line end
    ++line_number;
    lines.line_start[line_number] = source.cur_pos + 1;
}

const char* line_text(int n) {
    if (n < 1 || n > line_capacity || lines.line_start[n] < 0) return nullptr;
    int length = 0;
    for (int pos = lines.line_start[n]; pos < source.text_end; ++pos) {
        char c = static_cast<char>(source.text[pos]);
        if (c == '\n' || c == '\0') break;
        lines.line_buffer[length++] = c;
    }
    lines.line_buffer[length] = '\0';
    return lines.line_buffer.data();
}
