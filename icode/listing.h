// The listing: one line per instruction, each started by a line end, with
// its position, name and operands.
#pragma once

#include "base/output.h"
#include "icode/code.h"

namespace compiler {

void write_listing(base::Writer& out, const CodeBuffer& code);

}  // namespace compiler
