// Reading the source: the whole file goes into a fixed buffer once, and the
// lexer walks it with advance/step_back. Line starts are recorded as the
// lexer counts line ends, so that the code generator can quote any line.
#include "frontend/source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver/diagnostics.h"

SourceText source;
LineTable lines;
int line_number = 1;
std::uint8_t current_char = end_marker;

constexpr char kCannotOpen[] = "cannot open : %s\n";

// A start is kept as its position plus 1, so that 0, the state of a fresh
// table, means that no start is recorded.
static void record_line_start(int n, int pos) { lines.line_start[n] = pos + 1; }

void reset_source() {
    source.text_end = 0;
    source.cur_pos = -1;
    // Only the lines of the last text were recorded.
    std::fill_n(lines.line_start.begin(), line_number + 1, 0);
    line_number = 1;
    current_char = end_marker;
}

// Keeps up to the capacity of the `got` bytes read into the buffer,
// turning each CR LF pair into LF; the pairs shrink in place, behind the
// reading position.
static int fold_text(std::size_t got) {
    std::uint8_t* text = source.text.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < got && count < static_cast<std::size_t>(source_capacity); ++i) {
        std::uint8_t c = text[i];
        if (c == '\r' && i + 1 < got && text[i + 1] == '\n') {
            c = '\n';
            ++i;
        }
        text[count++] = c;
    }
    return static_cast<int>(count);
}

static void start_text(int end) {
    source.text_end = end;
    source.cur_pos = -1;
    record_line_start(1, 0);
}

void read_source(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) fatal_plain(kCannotOpen, path);
    std::size_t got = std::fread(source.text.data(), 1, source.text.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) fatal_plain(kCannotOpen, path);
    start_text(fold_text(got));
}

void load_source(const std::uint8_t* bytes, std::size_t n) {
    std::size_t got = std::min(n, source.text.size());
    if (got > 0) std::memcpy(source.text.data(), bytes, got);
    start_text(fold_text(got));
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
    record_line_start(line_number, source.cur_pos + 1);
}

const char* line_text(int n) {
    if (n < 1 || n > line_capacity || lines.line_start[n] == 0) return nullptr;
    int start = lines.line_start[n] - 1;
    const std::uint8_t* first = source.text.data() + start;
    std::size_t length = static_cast<std::size_t>(source.text_end - start);
    if (const void* end = std::memchr(first, '\n', length)) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - first);
    if (const void* nul = std::memchr(first, '\0', length)) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - first);
    std::memcpy(lines.line_buffer.data(), first, length);
    lines.line_buffer[length] = '\0';
    return lines.line_buffer.data();
}
