// The one output stream and the one writer that formats text into it.
// The driver opens each output file into `output_file` in turn; every other
// module writes through `put` and never opens or closes a file. While
// `output_muted` is set (the code generator's analysis pass), `put` writes
// nothing at all.
//
// A template is a named constant (a constexpr char array) given as the
// template argument of `put`: put<kLoadImmediate>(r, value). It may hold
// the conversions %d, %Nd (a width) and %s, which `put` writes exactly as
// printf does. The template is split into its literal runs and conversions
// while the compiler compiles the call, so that writing is block copies and
// number conversions; and the call is checked against printf's rules by
// the format attribute of `check_template`, so a template and its
// arguments cannot disagree.
//
// Text is formatted into a process-wide buffer that goes to `output_file`
// whenever it runs short and at `flush_output`.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include <string>

extern std::FILE* output_file;
extern std::string* output_string;  // when set, the output goes here instead of output_file
extern bool output_muted;

// Does nothing; its attribute makes the compiler check a call of `put`.
[[gnu::format(printf, 1, 2)]] inline void check_template(const char*, ...) {}

namespace output_detail {

// Room that the buffer always has when a template starts, enough for any
// template's literal text and its conversions but a long string's rest.
constexpr std::size_t template_room = 512;
constexpr std::size_t short_string = 16;  // string bytes copied within the room
constexpr std::size_t number_room = 16;   // "-2147483648" and a width up to 16
constexpr int width_limit = 16;

struct Piece {
    std::size_t offset;  // the literal run before the conversion
    std::size_t length;
    char conversion;     // 'd', 's', or '\0' after the last run
    int width;
};

template <std::size_t N>
struct Split {
    std::array<Piece, N + 1> pieces;  // pieces[N] holds the last run
    std::size_t room;                 // bytes the template can write within the room
    bool strings;
};

consteval std::size_t conversion_count(const char* t) {
    std::size_t n = 0;
    for (; *t != '\0'; ++t) n += *t == '%' ? 1 : 0;
    return n;
}

// Splits template `t`; anything but %d, %Nd and %s stops the compile.
template <std::size_t N>
consteval Split<N> split_template(const char* t) {
    Split<N> split{};
    std::size_t at = 0;
    for (std::size_t i = 0; i <= N; ++i) {
        Piece& piece = split.pieces[i];
        piece.offset = at;
        while (t[at] != '\0' && t[at] != '%') ++at;
        piece.length = at - piece.offset;
        split.room += piece.length;
        if (t[at] == '\0') break;
        for (++at; t[at] >= '0' && t[at] <= '9'; ++at) piece.width = piece.width * 10 + (t[at] - '0');
        if (piece.width > width_limit) throw "a field width over 16";
        if (t[at] != 'd' && t[at] != 's') throw "a conversion other than %d and %s";
        piece.conversion = t[at++];
        split.strings = split.strings || piece.conversion == 's';
        split.room += piece.conversion == 'd' ? number_room : short_string;
    }
    return split;
}

template <const char* Template>
constexpr auto split_of = split_template<conversion_count(Template)>(Template);

template <typename Arg>
constexpr bool fits(char conversion) {
    if (conversion == 'd') return std::is_integral_v<Arg> && sizeof(Arg) <= sizeof(int);
    return std::is_convertible_v<Arg, const char*>;
}

constexpr std::size_t buffer_size = 1 << 15;  // 8 pages: every page touched costs a fault
extern std::array<char, buffer_size> buffer;
extern std::size_t used;

// Hands the buffer, written up to `at`, to the output file and returns
// its start: `room` calls it when less than template_room bytes are free.
char* make_room(char* at);

inline char* room() {
    char* at = buffer.data() + used;
    return buffer.size() - used < template_room ? make_room(at) : at;
}

inline void commit(char* at) { used = static_cast<std::size_t>(at - buffer.data()); }

char* write_decimal(char* at, int value, int width);
char* write_long_string(char* at, const char* s);

extern const char digit_pairs[201];

inline char* write_value(char* at, int value, int width) {
    if (value >= 0 && value < 100 && width <= 1) {
        std::size_t v = static_cast<std::size_t>(value);
        std::size_t wide = v >= 10 ? 1 : 0;
        std::memcpy(at, digit_pairs + 2 * v + 1 - wide, 2);
        return at + 1 + wide;
    }
    return write_decimal(at, value, width);
}

// A short string byte by byte; a long one's rest through the buffer, which
// may be drained on the way.
inline char* write_value(char* at, const char* s, int) {
    for (char* const stop = at + short_string; *s != '\0'; *at++ = *s++)
        if (at == stop) return write_long_string(at, s);
    return at;
}

template <const char* Template, std::size_t... I, typename... Args>
[[gnu::always_inline]] inline char* write_template(char* at, std::index_sequence<I...>, Args... args) {
    constexpr auto& split = split_of<Template>;
    static_assert(sizeof...(Args) == split.pieces.size() - 1, "the template takes another number of arguments");
    static_assert((fits<Args>(split.pieces[I].conversion) && ...), "an argument of the wrong type");
    static_assert(split.room <= template_room, "the template is too long");
    ((std::memcpy(at, Template + split.pieces[I].offset, split.pieces[I].length),
      at = write_value(at + split.pieces[I].length, args, split.pieces[I].width)), ...);
    constexpr Piece last = split.pieces.back();
    std::memcpy(at, Template + last.offset, last.length);
    return at + last.length;
}

}  // namespace output_detail

// Formats template `Template` with `args` into the output.
template <const char* Template, typename... Args>
[[gnu::always_inline]] inline void put(Args... args) {
    check_template(Template, args...);
    if (output_muted) return;
    char* at = output_detail::room();
    output_detail::commit(output_detail::write_template<Template>(at, std::index_sequence_for<Args...>{}, args...));
}

// Formats template `Template` (numbers only) into `text` of `capacity`
// bytes, NUL included, cutting what does not fit. Such texts are parts of
// the output, so while the output is muted the text is left empty.
template <const char* Template, typename... Args>
inline void format_text(char* text, std::size_t capacity, Args... args) {
    check_template(Template, args...);
    static_assert(!output_detail::split_of<Template>.strings, "format_text takes numbers only");
    if (capacity == 0) return;
    if (output_muted) {
        text[0] = '\0';
        return;
    }
    std::array<char, output_detail::template_room> whole;
    char* end = output_detail::write_template<Template>(whole.data(), std::index_sequence_for<Args...>{}, args...);
    std::size_t length = std::min(static_cast<std::size_t>(end - whole.data()), capacity - 1);
    std::memcpy(text, whole.data(), length);
    text[length] = '\0';
}

// Writes one byte (the object file's header).
void put_byte(unsigned value);

// Writes `n` bytes as they are (the object file's code).
void put_bytes(const std::uint8_t* bytes, std::size_t n);

// Hands the buffered text to `output_file`; false when the write failed.
bool flush_output();

// Bytes written so far into `output_string`, the buffered ones included.
std::size_t output_offset();

// Drops buffered text that was not yet written.
void discard_output();
