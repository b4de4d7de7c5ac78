// Messages are formatted as printf would print them and appended to the
// report's text.
#include "base/report.h"

#include <cstdarg>
#include <cstdio>

namespace base {

namespace {

constexpr char kLineFormat[] = "line %d near '%s' : %s\n";

void append(std::string& text, const char* format, std::va_list args) {
    // Measuring uses up the list it walks, so it runs on a copy and leaves `args` unread for the
    // second pass.
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    // An empty message or a formatting error leaves the text as it was.
    if (length <= 0) return;
    std::size_t start = text.size();
    // vsnprintf also writes a NUL, so one spare byte is added and then cut: 5 characters after 10
    // resize to 16, then 15.
    text.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    text.resize(start + static_cast<std::size_t>(length));
}

[[gnu::format(printf, 2, 3)]] void append_formatted(std::string& text, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    append(text, format, args);
    va_end(args);
}

}  // namespace

// Tells the observer the message just appended from `start` on.
void Report::tell_error(std::size_t start, int line) const {
    // The view points into `text_`, so it holds only until that text next changes.
    if (observer_) observer_->error(std::string_view(text_).substr(start), line);
}

void Report::fail_at(int line, const char* token, const char* message) {
    error_line_ = line;
    std::size_t start = text_.size();
    append_formatted(text_, kLineFormat, line, token, message);
    tell_error(start, line);
    throw CompileAbort{};
}

void Report::fail(const char* format, ...) {
    std::size_t start = text_.size();
    std::va_list args;
    va_start(args, format);
    append(text_, format, args);
    va_end(args);
    tell_error(start, 0);
    throw CompileAbort{};
}

}  // namespace base
