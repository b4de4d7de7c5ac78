// A generator of source programs for the differential test: from a seed it
// writes a program that terminates, reads no local before assigning it,
// indexes arrays only in range and divides by nothing that can be 0 or -1.
// It also leaves out the shapes that the code generator translates
// differently from the icode on purpose (see the limits section of
// README.md): no plain read of a global, or of a local whose address is
// taken, stays pending across a call; no function uses register 28; calls
// nest only a few dozen frames deep, and the globals take a few dozen
// words. Its icode stays below 4900 bytes, so it fits the code buffer.
//
// The same seed always gives the same text: the generator draws from its
// own random sequence, not from the standard library's distributions.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rungen {

// What a program contains, so that a test can check that a set of seeds
// covers the language.
enum class Feature : std::size_t {
    parameters,
    recursion,
    while_loop,
    if_else,
    global_scalar,
    global_array,
    pointer_to_local,
    pointer_to_global,
    pointer_parameter,
    store_through_pointer,
    nested_call,
    three_or_more_arguments,
    print_number,
    print_string,
    op_add,
    op_sub,
    op_mul,
    op_div,
    op_negate,
    op_not,
    op_and,
    op_or,
    cmp_lt,
    cmp_le,
    cmp_eq,
    cmp_ne,
    cmp_ge,
    cmp_gt,
    value_call,
    void_call,
    value_call_as_statement,
    early_return,
    count
};

const char* feature_name(Feature feature);

struct GeneratedProgram {
    std::string source;
    std::bitset<static_cast<std::size_t>(Feature::count)> features;
    int code_bytes = 0;  // the size of its icode, start-up code included
};

GeneratedProgram generate_program(std::uint64_t seed);

}  // namespace rungen
