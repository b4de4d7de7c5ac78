// The frame of the assembly file: header, trailer and source-line
// comments. The register numbers are those of base/registers.h, the memory
// map the one of base/layout.h.
#pragma once

#include "base/output.h"
#include "frontend/source.h"

namespace compiler {

void write_header(base::Writer& out);
void write_trailer(base::Writer& out);

// "   ;; ---- N: text" for source line `line`.
void write_line_comment(base::Writer& out, SourceText& source, int line);

}  // namespace compiler
