// The frame of the assembly file: header, trailer, source-line comments,
// and the target machine's register numbers. The memory map is the one of
// base/layout.h.
#pragma once

#include "base/output.h"
#include "frontend/source.h"

namespace compiler {

constexpr int REG_RZ = 0;
constexpr int REG_RETV = 28;
constexpr int REG_BP = 29;
constexpr int REG_RADS = 30;
constexpr int REG_SP = 31;

void write_header(base::Writer& out);
void write_trailer(base::Writer& out);

// "   ;; ---- N: text" for source line `line`.
void write_line_comment(base::Writer& out, SourceText& source, int line);

}  // namespace compiler
