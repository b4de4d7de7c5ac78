// Text helpers shared by both machines (the word arithmetic and the jump
// conditions are inline in machine.h).
#include "machines/machine.h"

#include <cstdarg>

namespace machines {

std::string quoted(const std::string& s) {
    std::string r = "\"";
    // Reading bytes as unsigned keeps 0xe9 at 233, so it is escaped as \xe9 rather than
    // sign-extended.
    for (unsigned char c : s) {
        switch (c) {
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        default:
            if (c < 32 || c >= 127)
                r += format("\\x%02x", c);
            else
                r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The measuring pass consumes args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string r;
    // An empty result or a formatting error (negative n) returns an empty string.
    if (n > 0) {
        // The extra byte holds vsnprintf's terminator and is then trimmed: "42" resizes to 3, then
        // 2.
        r.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(r.data(), r.size(), fmt, again);
        r.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return r;
}

}  // namespace machines
