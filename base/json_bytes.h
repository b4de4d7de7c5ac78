// A byte string as a JSON string of one character per byte, the form the
// explorer reads: a printable ASCII byte stands for itself (but for `"` and
// `\`), every other byte is \u00XX. Runs of bytes that stand for themselves
// are appended whole.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline void append_json_bytes(std::string& out, std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (plain(c)) continue;
        out.append(bytes.data() + run, i - run);
        const char code[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(code, sizeof code);
        run = i + 1;
    }
    out.append(bytes.data() + run, bytes.size() - run);
    out.push_back('"');
}

}  // namespace base
