// The text helpers of text.h: plain loops over the bytes.
#include "support/text.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace support {

namespace {

// The value of a hexadecimal digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The line of text that contains offset k, quoted, without its line end; at
// or past the end of the text, the unfinished last line if there is one.
std::string line_at(const std::string& text, std::size_t k) {
    if (k >= text.size()) {
        // empty() is tested first, because back() needs a character. After a final line end there
        // is no line left at k.
        if (text.empty() || text.back() == '\n') return "(end of file)";
        std::size_t start = text.rfind('\n', text.size() - 1);
        start = start == std::string::npos ? 0 : start + 1;
        return quote(text.substr(start)) + " (end of file)";
    }
    // The search starts before k, so a line end at k belongs to the line it closes: in "a\nb\n"
    // with k = 3 it finds offset 1 and the line is "b". At k = 0, k - 1 would wrap round and
    // search the whole text.
    std::size_t start = k == 0 ? std::string::npos : text.rfind('\n', k - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = text.find('\n', k);
    if (end == std::string::npos) end = text.size();
    return quote(text.substr(start, end - start));
}

}  // namespace

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // After a final line end start equals the size and the loop stops, so "a\n\n" takes start
        // through 0, 2 and 3 and gives "a" and "".
        start = end + 1;
    }
    return lines;
}

std::string quote(const std::string& text) {
    std::string out = "\"";
    // As a signed char, a byte from 0x80 up would be negative and print as more than two digits.
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string hex_bytes(const std::string& data, std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < data.size() && i < from + count; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(data[i]));
        out += buf;
    }
    return out.empty() ? "(end of file)" : out;
}

std::string decode_hex(const std::string& text, std::string& error) {
    std::string bytes;
    // The first digit of an unfinished pair, or -1. Blanks and comments leave it alone, so a pair
    // may be split by them; 2 then D gives 2 * 16 + 13 = 45.
    int pending = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            // i stands on the line end or at the size; the loop's own ++i steps past it.
            continue;
        }
        if (is_blank(c)) continue;
        int digit = hex_digit(c);
        if (digit < 0) {
            error = "bad character '" + std::string(1, c) + "' at offset " + std::to_string(i);
            return bytes;
        }
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<char>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0) error = "odd number of hexadecimal digits";
    return bytes;
}

bool looks_binary(const std::string& a, const std::string& b) {
    auto binary = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) {
            unsigned char u = static_cast<unsigned char>(c);
            // 127 does not count as binary here, though quote escapes it.
            return u == 0 || u >= 0x80 || (u < 32 && u != '\n' && u != '\r' && u != '\t');
        });
    };
    return binary(a) || binary(b);
}

std::string difference(const std::string& expected, const std::string& actual, bool binary) {
    if (expected == actual) return "";
    // When one text is the start of the other, k ends at the shorter size, an offset that line_at
    // accepts.
    std::size_t k = 0;
    while (k < expected.size() && k < actual.size() && expected[k] == actual[k]) ++k;
    // The first k bytes are the same in both texts, so counting in expected gives the line for
    // actual too.
    std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + static_cast<long>(k), '\n'));
    std::ostringstream out;
    out << "expected " << expected.size() << " bytes, got " << actual.size() << "; first difference at byte offset "
        << k;
    if (binary) {
        // Up to four equal bytes lead in: k = 10 shows at most offsets 6 to 17 of both. Below 4
        // the subtraction would wrap round.
        std::size_t from = k < 4 ? 0 : k - 4;
        out << "\n  expected bytes from offset " << from << ": " << hex_bytes(expected, from, 12)
            << "\n  actual bytes from offset   " << from << ": " << hex_bytes(actual, from, 12);
    } else {
        out << ", line " << line << "\n  expected line: " << line_at(expected, k)
            << "\n  actual line:   " << line_at(actual, k);
    }
    return out.str();
}

}  // namespace support
