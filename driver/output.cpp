// The output writer: a small formatter for the conversions the templates
// use (%d with an optional width, %s, %%). It writes into a sink: either
// the fixed output buffer, which is handed to the current output file in
// large blocks whenever it fills, or a caller's small text buffer.
//
// Most of a compile's time goes into short formatted lines, so `put` reads
// each template only once: the first use splits it into pieces (a literal
// run and the conversion after it) kept by the template's address, and
// every later use copies the runs in fixed-size blocks into a buffer that
// is known to have room. A template too long or too complicated for a
// split goes through the general formatter, as `format_text` always does.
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

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr int width_limit = 16;  // wider fields are cut to this width
constexpr std::size_t block = 32;  // text is copied in blocks of this size

// A decimal integer as printf writes "%*d": right-aligned in `width`
// columns (at most width_limit). Returns the length of the text at `text`,
// which must have room for width_limit + block bytes: the digits are
// copied as one block.
std::size_t decimal(char* text, int value, int width) {
    std::array<char, 2 * block> digits{};
    char* const end = digits.data() + block;
    char* at = end;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    for (; magnitude >= 100u; magnitude /= 100u) {
        at -= 2;
        std::memcpy(at, digit_pairs + 2 * (magnitude % 100u), 2);
    }
    if (magnitude >= 10u) {
        at -= 2;
        std::memcpy(at, digit_pairs + 2 * magnitude, 2);
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--at = '-';
    std::size_t length = static_cast<std::size_t>(end - at);
    std::size_t field = static_cast<std::size_t>(std::clamp(width, 0, width_limit));
    std::size_t padding = 0;
    for (; length + padding < field; ++padding) text[padding] = ' ';
    std::memcpy(text + padding, at, block);
    return padding + length;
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

    void number(int value, int width) {
        std::array<char, width_limit + block> text;
        bytes(text.data(), decimal(text.data(), value, std::min(width, width_limit)));
    }

    // Makes sure that `n` bytes fit before the end of a file sink.
    void reserve(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) make_room();
    }

    // Writing without checks, after a `reserve` that covers it.
    char* position() { return at_; }
    void advance(std::size_t n) { at_ += n; }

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

void format(Sink& sink, const char* f, std::va_list args) {
    Writer out(sink);
    for (f = out.run(f, '%'); *f != '\0'; f = out.run(f + 1, '%')) {
        int width = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f) width = std::min(width * 10 + (*f - '0'), width_limit);
        switch (*f) {
        case 'd': out.number(va_arg(args, int), width); break;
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

// ---- Split templates

// A literal run of the template (kept in Split::literal) and the
// conversion that follows it: 'd', 's', or '\0' after the last run.
struct Piece {
    std::uint8_t offset;
    std::uint8_t length;
    char conversion;
    std::uint8_t width;
};

constexpr std::size_t literal_limit = 96;  // bytes of literal text in a split template
constexpr int piece_limit = 8;
constexpr std::size_t short_string = 16;   // string arguments copied byte by byte
// Room for a split template's text without a check: its literal runs and
// their last block, and per conversion a padded number's block or a short
// string.
constexpr std::size_t split_room = literal_limit + block + piece_limit * (width_limit + block + short_string);

struct Split {
    const char* key;  // the template; nullptr for a free slot
    int piece_count;  // 0 when the template takes the general formatter
    std::array<Piece, piece_limit> pieces;
    std::array<char, literal_limit + block> literal;  // zero past the text, so a block never reads past it
};

// The templates are constant texts, so their splits stay valid for the
// life of the process; a full table leaves the rest to the general path.
std::array<Split, 256> splits;

// Splits `t` into `split`; leaves piece_count 0 when it does not fit.
void make_split(const char* t, Split& split) {
    split.key = t;
    split.piece_count = 0;
    split.literal.fill('\0');
    std::size_t used = 0;
    int count = 0;
    for (;;) {
        if (count == piece_limit) return;
        Piece& piece = split.pieces[count++];
        piece.offset = static_cast<std::uint8_t>(used);
        for (; *t != '\0' && *t != '%'; ++t) {
            if (used == literal_limit) return;
            split.literal[used++] = *t;
        }
        piece.length = static_cast<std::uint8_t>(used - piece.offset);
        piece.conversion = '\0';
        piece.width = 0;
        if (*t == '\0') break;
        int width = 0;
        for (++t; *t >= '0' && *t <= '9'; ++t) width = std::min(width * 10 + (*t - '0'), width_limit);
        if (*t != 'd' && *t != 's') return;  // %% and the like: the general path
        piece.conversion = *t++;
        piece.width = static_cast<std::uint8_t>(width);
    }
    split.piece_count = count;
}

// The split of `t`, made at its first use; nullptr when the table is full.
const Split* split_of(const char* t) {
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(t);
    std::size_t slot = static_cast<std::size_t>((h ^ (h >> 9)) % splits.size());
    for (std::size_t probes = 0; probes < splits.size(); ++probes) {
        Split& split = splits[slot];
        if (split.key == t) return &split;
        if (split.key == nullptr) {
            make_split(t, split);
            return &split;
        }
        slot = (slot + 1) % splits.size();
    }
    return nullptr;
}

// A string argument: a short one byte by byte within the reserved room,
// the rest of a long one measured and copied as a block.
void write_string(Writer& out, const char* s) {
    char* at = out.position();
    char* const stop = at + short_string;
    while (*s != '\0' && at < stop) *at++ = *s++;
    out.advance(static_cast<std::size_t>(at - out.position()));
    if (*s == '\0') return;
    out.bytes(s, std::strlen(s));
    out.reserve(split_room);
}

void write_split(const Split& split, std::va_list args) {
    Writer out(file_sink);
    out.reserve(split_room);
    for (int i = 0; i < split.piece_count; ++i) {
        const Piece& piece = split.pieces[static_cast<std::size_t>(i)];
        char* at = out.position();
        const char* run = split.literal.data() + piece.offset;
        std::memcpy(at, run, block);
        for (std::size_t n = block; n < piece.length; n += block) std::memcpy(at + n, run + n, block);
        out.advance(piece.length);
        if (piece.conversion == 'd') {
            out.advance(decimal(out.position(), va_arg(args, int), piece.width));
        } else if (piece.conversion == 's') {
            write_string(out, va_arg(args, const char*));
        }
    }
}

}  // namespace

void put(const char* format_text, ...) {
    if (output_muted) return;
    std::va_list args;
    va_start(args, format_text);
    const Split* split = split_of(format_text);
    if (split != nullptr && split->piece_count != 0) write_split(*split, args);
    else format(file_sink, format_text, args);
    va_end(args);
}

void put_byte(unsigned value) {
    if (output_muted) return;
    if (file_sink.used == file_sink.capacity) drain(file_sink);
    file_sink.data[file_sink.used++] = static_cast<char>(value & 0xFFu);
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
