// The output writer: a small formatter for the conversions the templates
// use (%d with an optional width, %s, %%). It writes into a sink: either
// the fixed output buffer, which is handed to the current output file in
// large blocks whenever it fills, or a caller's small text buffer.
#include "driver/output.h"

#include <algorithm>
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

// A writing position into a sink: bytes go to `at` until `end`, where the
// sink is drained (or, for a text buffer, the rest is cut).
class Writer {
public:
    explicit Writer(Sink& sink) : sink_(sink), at_(sink.data + sink.used), end_(sink.data + sink.capacity) {}
    ~Writer() { sink_.used = static_cast<std::size_t>(at_ - sink_.data); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void byte(char c) {
        if (at_ == end_ && !make_room()) return;
        *at_++ = c;
    }

    // The characters of s up to the first `stop` or NUL; returns where it ended.
    // (Kept in locals: a store of a char may alias the members.)
    const char* run(const char* s, char stop) {
        char* at = at_;
        char* const end = end_;
        for (char c = *s; c != '\0' && c != stop; c = *++s) {
            if (at == end) {
                at_ = at;
                if (!make_room()) continue;
                at = at_;
            }
            *at++ = c;
        }
        at_ = at;
        return s;
    }

    void bytes(const char* s, std::size_t n) {
        while (n > 0) {
            if (at_ == end_ && !make_room()) return;
            std::size_t k = std::min(n, static_cast<std::size_t>(end_ - at_));
            std::memcpy(at_, s, k);
            at_ += k;
            s += k;
            n -= k;
        }
    }

private:
    bool make_room() {
        if (!sink_.to_file) return false;
        sink_.used = static_cast<std::size_t>(at_ - sink_.data);
        drain(sink_);
        at_ = sink_.data;
        return true;
    }

    Sink& sink_;
    char* at_;
    char* end_;
};

// A decimal integer, right-aligned in `width` columns as printf pads it.
void emit_decimal(Writer& out, int value, int width) {
    std::array<char, 24> text;
    std::size_t at = text.size();
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        text[--at] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) text[--at] = '-';
    while (width > static_cast<int>(text.size() - at) && at > 0) text[--at] = ' ';
    out.bytes(text.data() + at, text.size() - at);
}

void format(Sink& sink, const char* f, std::va_list args) {
    Writer out(sink);
    for (f = out.run(f, '%'); *f != '\0'; f = out.run(f + 1, '%')) {
        int width = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f) width = width * 10 + (*f - '0');
        switch (*f) {
        case 'd': emit_decimal(out, va_arg(args, int), width); break;
        case 's': {
            const char* s = va_arg(args, const char*);
            out.bytes(s, std::strlen(s));
            break;
        }
        case '\0': return;
        default: out.byte(*f); break;
        }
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
    Writer out(file_sink);
    out.byte(static_cast<char>(value & 0xFFu));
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
