// Learner notes: what a beginner may not expect of a program that compiled,
// each on its source line, worked out from what the compile already has:
// the resolved code with its line map, the symbol table and the facts the
// parser recorded (frames, array indexes, strings).
#pragma once

#include <vector>

#include "driver/api.h"
#include "frontend/parser.h"
#include "frontend/symbols.h"
#include "icode/code.h"

namespace compiler {

// The notes, by line; at most one per line and cause.
std::vector<Note> learner_notes(const CodeBuffer& code, const Symbols& symbols, const ParseFacts& facts);

}  // namespace compiler
