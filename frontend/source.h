// The source text, held whole in memory, with its reading position and a
// table of where every line starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int source_capacity = 10000;          // bytes of text kept
constexpr int line_capacity = source_capacity + 1;  // lines such a text can hold
constexpr std::uint8_t end_marker = 255;

struct SourceText {
    // Room for the file's bytes as they are read: CR LF pairs shrink to one
    // byte in place, so a full text takes at most twice the capacity and the
    // byte after it.
    std::array<std::uint8_t, 2 * source_capacity + 1> text;
    int text_end;   // bytes held: the text is text[0 .. text_end - 1]
    int cur_pos;    // position of the current character; -1 before the first advance
};

struct LineTable {
    std::array<int, line_capacity + 1> line_start;  // by line number: position + 1, 0 for none
    std::array<char, source_capacity + 1> line_buffer;
};

extern SourceText source;
extern LineTable lines;
extern int line_number;              // 1 + the line ends counted so far
extern std::uint8_t current_char;    // the byte at cur_pos, or end_marker

// Empties the text and the line table.
void reset_source();

// Loads the file at `path`; ends the compile with "cannot open : %s\n" when
// it cannot be opened or read. Drops the CR of every CR LF pair.
void read_source(const char* path);

// Loads the first bytes of `bytes` as read_source loads a file that holds them.
void load_source(const std::uint8_t* bytes, std::size_t n);

// Makes the next character current (never beyond the end marker).
void advance();

// Makes the previous character current again.
void step_back();

// Moves to position `pos` (0 to text_end) and makes its character current.
void set_position(int pos);

// Counts the line end that is the current character.
void start_line();

// The text of line `n` without its line end, or nullptr when none is recorded.
const char* line_text(int n);
