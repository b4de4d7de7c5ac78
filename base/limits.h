// The limits that more than one layer knows: how much source text a compile
// keeps, how many lines it can hold, and the size of the code buffer.
#pragma once

namespace base {

constexpr int source_capacity = 10000;              // bytes of text kept
constexpr int line_capacity = source_capacity + 1;  // lines such a text can hold
// Bytes read of a source: CR LF pairs shrink to one byte, so a full text
// takes at most twice the capacity and the byte after it.
constexpr int source_read_capacity = 2 * source_capacity + 1;

constexpr int code_capacity = 65536;   // code positions 0 .. 65535; 0 is never written
constexpr int code_top_limit = 65535;  // the code top stays a 16-bit value

}  // namespace base
