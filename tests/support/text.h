// Text for the tests and their failure messages: lines of a text, bytes shown
// as a C string literal or as hexadecimal pairs, the hexadecimal notation of
// the tests' ".hex" files read back into bytes, and where two outputs first
// differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace support {

// Splits text into lines at "\n"; a final line end ends the last line and
// does not start another one, so "" gives no line and "\n" one empty line.
std::vector<std::string> split_lines(const std::string& text);

// The text the way a C string literal would show it, quotes included, so that
// blanks, carriage returns and control bytes can be seen in a message.
std::string quote(const std::string& text);

// Up to count bytes of data from offset from as "2D EF ", or "(end of file)"
// when there is none.
std::string hex_bytes(const std::string& data, std::size_t from, std::size_t count);

// Reads hexadecimal byte pairs: blanks and line ends are ignored, "#" starts a
// comment to the end of the line. Sets error (and returns what it decoded so
// far) on any other character or an odd number of digits.
std::string decode_hex(const std::string& text, std::string& error);

// True when either text holds a NUL, a byte above 127 or a control byte other
// than a line end, carriage return or tab.
bool looks_binary(const std::string& a, const std::string& b);

// Empty when the two are equal; otherwise their sizes and where they first
// differ: the byte offset and line with both lines quoted (text), or the
// bytes around it in hexadecimal (binary).
std::string difference(const std::string& expected, const std::string& actual, bool binary);

}  // namespace support
