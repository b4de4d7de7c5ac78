// The output writer: a small formatter for the conversions the templates
// use (%d with an optional width, %s, %%). It writes into a sink: either
// the fixed output buffer, which is handed to the current output file in
// large blocks whenever it fills, or a caller's small text buffer.
#include "driver/output.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>

std::FILE* output_file = nullptr;
bool output_muted = false;

namespace {

struct Sink {
    char* data;
    std::size_t capacity;  // the text buffer keeps one byte for its NUL
    std::size_t used;
    bool to_file;          // drained into output_file when full
};

std::array<char, 1 << 16> buffer;
Sink file_sink{buffer.data(), buffer.size(), 0, true};
bool write_failed = false;

void drain(Sink& sink) {
    if (sink.used == 0) return;
    if (output_file == nullptr || std::fwrite(sink.data, 1, sink.used, output_file) != sink.used)
        write_failed = true;
    sink.used = 0;
}

void emit_bytes(Sink& sink, const char* s, std::size_t n) {
    while (n > 0) {
        if (sink.used == sink.capacity) {
            if (!sink.to_file) return;
            drain(sink);
        }
        std::size_t k = n < sink.capacity - sink.used ? n : sink.capacity - sink.used;
        std::memcpy(sink.data + sink.used, s, k);
        sink.used += k;
        s += k;
        n -= k;
    }
}

// A decimal integer, right-aligned in `width` columns as printf pads it.
void emit_decimal(Sink& sink, int value, int width) {
    std::array<char, 24> text;
    std::size_t at = text.size();
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        text[--at] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) text[--at] = '-';
    while (width > static_cast<int>(text.size() - at) && at > 0) text[--at] = ' ';
    emit_bytes(sink, text.data() + at, text.size() - at);
}

void format(Sink& sink, const char* f, std::va_list args) {
    for (;;) {
        const char* percent = std::strchr(f, '%');
        std::size_t run = percent != nullptr ? static_cast<std::size_t>(percent - f) : std::strlen(f);
        emit_bytes(sink, f, run);
        if (percent == nullptr) return;
        f = percent + 1;
        int width = 0;
        for (; *f >= '0' && *f <= '9'; ++f) width = width * 10 + (*f - '0');
        switch (*f) {
        case 'd': emit_decimal(sink, va_arg(args, int), width); break;
        case 's': {
            const char* s = va_arg(args, const char*);
            emit_bytes(sink, s, std::strlen(s));
            break;
        }
        case '\0': return;
        default: emit_bytes(sink, f, 1); break;
        }
        ++f;
    }
}

}  // namespace

void put(const char* format_text, ...) {
    if (output_muted) return;
    std::va_list args;
    va_start(args, format_text);
    format(file_sink, format_text, args);
    va_end(args);
}

void put_byte(unsigned value) {
    if (output_muted) return;
    char byte = static_cast<char>(value & 0xFFu);
    emit_bytes(file_sink, &byte, 1);
}

void format_text(char* text, std::size_t capacity, const char* format_template, ...) {
    if (capacity == 0) return;
    Sink sink{text, capacity - 1, 0, false};
    std::va_list args;
    va_start(args, format_template);
    format(sink, format_template, args);
    va_end(args);
    text[sink.used] = '\0';
}

bool flush_output() {
    drain(file_sink);
    bool ok = !write_failed;
    write_failed = false;
    return ok;
}

void discard_output() {
    file_sink.used = 0;
    write_failed = false;
}
