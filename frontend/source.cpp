// The source text: loaded once into a fixed buffer, walked by the lexer
// with advance/step_back. Line starts are recorded as the lexer counts line
// ends, so that the code generator can quote any line.
#include "frontend/source.h"

#include <algorithm>
#include <cstring>

namespace compiler {

// The first source_read_capacity bytes decide: even as CR LF pairs they
// fold to more than source_capacity bytes, so whatever follows them cannot
// make a refused text fit.
bool SourceText::load(const std::uint8_t* bytes, std::size_t n) {
    std::size_t got = std::min(n, text_.size());
    if (got > 0) std::memcpy(text_.data(), bytes, got);
    std::uint8_t* text = text_.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < got; ++i) {
        if (count == static_cast<std::size_t>(base::source_capacity)) return false;
        std::uint8_t c = text[i];
        if (c == '\r' && i + 1 < got && text[i + 1] == '\n') {
            c = '\n';
            ++i;
        }
        text[count++] = c;
    }
    text_end_ = static_cast<int>(count);
    cur_pos_ = -1;
    line_number_ = 1;
    line_start_[1] = 0;
    return true;
}

void SourceText::start_line() {
    if (line_number_ >= base::line_capacity) return;  // cannot happen: one line per line end
    ++line_number_;
    line_start_[static_cast<std::size_t>(line_number_)] = cur_pos_ + 1;
}

int SourceText::line_of(int pos) const {
    const int* first = line_start_.data() + 1;
    const int* last = line_start_.data() + line_number_ + 1;
    return static_cast<int>(std::upper_bound(first, last, pos) - first);
}

const char* SourceText::line_text(int n) {
    if (n < 1 || n > line_number_) return nullptr;
    int start = line_start_[static_cast<std::size_t>(n)];
    const std::uint8_t* first = text_.data() + start;
    std::size_t length = static_cast<std::size_t>(text_end_ - start);
    if (const void* end = std::memchr(first, '\n', length)) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - first);
    if (const void* nul = std::memchr(first, '\0', length)) length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - first);
    std::memcpy(line_buffer_.data(), first, length);
    line_buffer_[length] = '\0';
    return line_buffer_.data();
}

}  // namespace compiler
