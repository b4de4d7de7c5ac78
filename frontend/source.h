// The source text, held whole in memory, with its reading position, the
// line count and a table of where every line starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/limits.h"

namespace compiler {

constexpr std::uint8_t end_marker = 255;

class SourceText {
public:
    SourceText() { line_start_[1] = 0; }
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    // Takes the first source_read_capacity bytes of `bytes`, as read from
    // the file, each CR LF pair made one LF. False, with nothing kept, when
    // the text is longer than source_capacity: a longer source is refused
    // whole, never cut.
    [[nodiscard]] bool load(const std::uint8_t* bytes, std::size_t n);

    // Makes the next character current (never beyond the end marker).
    void advance() {
        if (cur_pos_ < text_end_) set_position(cur_pos_ + 1);
    }

    // Makes the previous character current again.
    void step_back() {
        if (cur_pos_ > 0) set_position(cur_pos_ - 1);
    }

    // Moves to position `pos` (0 to end()) and makes its character current.
    void set_position(int pos) {
        cur_pos_ = pos;
        current_char_ = pos < text_end_ ? text_[static_cast<std::size_t>(pos)] : end_marker;
    }

    // Counts the line end that is the current character.
    void start_line();

    std::uint8_t current() const { return current_char_; }  // the byte at position(), or end_marker
    int position() const { return cur_pos_; }                // -1 before the first advance
    int end() const { return text_end_; }                    // bytes held
    int line_number() const { return line_number_; }         // 1 + the line ends counted so far
    const std::uint8_t* data() const { return text_.data(); }
    int line_start(int n) const { return line_start_[static_cast<std::size_t>(n)]; }  // n from 1 to line_number()

    // The line that position `pos` of the text read so far is on.
    int line_of(int pos) const;

    // The text of line `n` without its line end, or nullptr when none is
    // recorded. The text stays until the next call.
    const char* line_text(int n);

private:
    // Room for the bytes as they are read: the pairs shrink in place.
    // Only text_[0 .. text_end_ - 1] and line_start_[1 .. line_number_]
    // are read, and each is written first.
    std::array<std::uint8_t, base::source_read_capacity> text_;
    std::array<int, base::line_capacity + 1> line_start_;  // by line number
    std::array<char, base::source_capacity + 1> line_buffer_;
    int text_end_ = 0;
    int cur_pos_ = -1;
    int line_number_ = 1;
    std::uint8_t current_char_ = end_marker;
};

}  // namespace compiler
