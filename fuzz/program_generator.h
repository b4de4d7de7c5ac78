// Turns arbitrary bytes into the text of a valid program of the language,
// so that a fuzzer reaches the code generator's deep paths instead of the
// parser's first error: many registers (long right-nested expressions), long
// operand stacks (calls with many arguments, values left pending by call
// statements), nested calls, every statement kind, global arrays, pointers,
// print strings with escapes and bytes above 127, functions called before
// their definition, defined twice, or never defined.
//
// Every name is declared or used as the language allows, every call has the
// callee's number of parameters, and the text stays within the 10000 bytes
// the compiler reads, so each input compiles (apart from the limits that a
// long input can reach on purpose, such as 100 locals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

std::string generate_program(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
