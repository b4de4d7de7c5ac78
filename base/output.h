// The output writer. Every module writes through `put` of the writer it
// is given and never opens or closes a file; the writer's sink is a file
// or a string in memory, chosen by whoever runs the compile. While the
// writer is muted (the code generator's analysis pass), `put` writes
// nothing at all.
//
// A template is a named constant (a constexpr char array) given as the
// template argument of `put`: writer.put<kLoadImmediate>(r, value). It may
// hold the conversions %d, %Nd (a width) and %s, which `put` writes exactly
// as printf does. The template is split into its literal runs and
// conversions while the compiler compiles the call, so that writing is
// block copies and number conversions; and the call is checked against
// printf's rules by the format attribute of `check_template`, so a
// template and its arguments cannot disagree.
//
// Text is formatted into the writer's buffer, which goes to the sink
// whenever it runs short and at `flush`.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace base {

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

char* write_decimal(char* at, int value, int width);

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

}  // namespace output_detail

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The sink: the buffer drains into `file`, or is appended to `text`.
    void to_file(std::FILE* file) {
        file_ = file;
        text_ = nullptr;
        drained_ = 0;
    }
    void to_string(std::string* text) {
        text_ = text;
        file_ = nullptr;
        drained_ = 0;
    }

    bool muted() const { return muted_; }
    void set_muted(bool muted) { muted_ = muted; }

    // Formats template `Template` with `args` into the output.
    template <const char* Template, typename... Args>
    [[gnu::always_inline]] void put(Args... args) {
        check_template(Template, args...);
        if (muted_) return;
        char* at = room();
        commit(write_template<Template>(at, std::index_sequence_for<Args...>{}, args...));
    }

    // Formats template `Template` (numbers only) into `text` of `capacity`
    // bytes, NUL included, cutting what does not fit. Such texts are parts
    // of the output, so while the output is muted the text is left empty.
    template <const char* Template, typename... Args>
    void format_text(char* text, std::size_t capacity, Args... args) {
        check_template(Template, args...);
        static_assert(!output_detail::split_of<Template>.strings, "format_text takes numbers only");
        if (capacity == 0) return;
        if (muted_) {
            text[0] = '\0';
            return;
        }
        std::array<char, output_detail::template_room> whole;
        char* end = write_template<Template>(whole.data(), std::index_sequence_for<Args...>{}, args...);
        std::size_t length = std::min(static_cast<std::size_t>(end - whole.data()), capacity - 1);
        std::memcpy(text, whole.data(), length);
        text[length] = '\0';
    }

    // Writes one byte (the object file's header).
    void put_byte(unsigned value);

    // Writes `n` bytes as they are (the object file's code).
    void put_bytes(const std::uint8_t* bytes, std::size_t n);

    // Hands the buffered text to the sink; false when a write failed since
    // the last flush.
    bool flush();

    // Drops buffered text that was not yet written.
    void discard();

    // Bytes written since the sink was chosen, the buffered ones included.
    std::size_t offset() const { return drained_ + used_; }

private:
    // Hands the buffer, written up to `at`, to the sink and returns its
    // start: `room` calls it when less than template_room bytes are free.
    char* make_room(char* at);

    [[gnu::always_inline]] char* room() {
        char* at = buffer_.data() + used_;
        return buffer_.size() - used_ < output_detail::template_room ? make_room(at) : at;
    }

    [[gnu::always_inline]] void commit(char* at) { used_ = static_cast<std::size_t>(at - buffer_.data()); }

    void drain();
    void append(const void* bytes, std::size_t n);
    char* write_long_string(char* at, const char* s);

    char* write_value(char* at, int value, int width) { return output_detail::write_value(at, value, width); }

    // A short string byte by byte; a long one's rest through the buffer,
    // which may be drained on the way.
    char* write_value(char* at, const char* s, int) {
        for (char* const stop = at + output_detail::short_string; *s != '\0'; *at++ = *s++)
            if (at == stop) return write_long_string(at, s);
        return at;
    }

    template <const char* Template, std::size_t... I, typename... Args>
    [[gnu::always_inline]] char* write_template(char* at, std::index_sequence<I...>, Args... args) {
        constexpr auto& split = output_detail::split_of<Template>;
        static_assert(sizeof...(Args) == split.pieces.size() - 1, "the template takes another number of arguments");
        static_assert((output_detail::fits<Args>(split.pieces[I].conversion) && ...), "an argument of the wrong type");
        static_assert(split.room <= output_detail::template_room, "the template is too long");
        ((std::memcpy(at, Template + split.pieces[I].offset, split.pieces[I].length),
          at = write_value(at + split.pieces[I].length, args, split.pieces[I].width)), ...);
        constexpr output_detail::Piece last = split.pieces.back();
        std::memcpy(at, Template + last.offset, last.length);
        return at + last.length;
    }

    std::array<char, output_detail::buffer_size> buffer_;  // written before it is read
    std::size_t used_ = 0;
    std::size_t drained_ = 0;
    std::FILE* file_ = nullptr;
    std::string* text_ = nullptr;
    bool failed_ = false;
    bool muted_ = false;
};

}  // namespace base
