// The object file: a 16-byte header of eight 16-bit words (magic, version,
// code top, data top, four zero words), then the code bytes.
#pragma once

#include "base/output.h"
#include "icode/code.h"

namespace compiler {

void write_word(base::Writer& out, int v);
void write_object_header(base::Writer& out, int code_top, int data_top);
void write_object_code(base::Writer& out, const CodeBuffer& code);

}  // namespace compiler
