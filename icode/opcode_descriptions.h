// One line on each icode opcode, for whoever reads a listing or an object
// file: its operands and what it does on the stack machine. The explorer
// shows these when the mouse is over an opcode.
#pragma once

#include <array>

#include "icode/opcodes.h"

namespace compiler {

// Pairs every opcode with a line of text in a table built while compiling, where a row's index
// equals its opcode's value, so a byte below opcode_count can index the table directly. The op
// field repeats that value so that the check below the table can compare each row with its index.
// A row in the wrong place therefore stops the build instead of showing the wrong text.
struct OpcodeDescription {
    Opcode op;
    const char* text;  // starts with the opcode's name and its operands
};

// A missing row is not a size error: the rows after it move up and the last one is zero-filled,
// with op 0 (Lit) and a null text. The order check rejects that, because index 31 must hold
// Printch.
constexpr std::array<OpcodeDescription, opcode_count> opcode_descriptions{{
    {Lit, "Lit n: push the constant n (the low 16 bits of the literal)."},
    {Lval, "Lval f: push the address of the local at frame offset f."},
    {Lvalg, "Lvalg a: push the address of the global with data address a (an array: its first element)."},
    {Rval, "Rval f: push the value of the local at frame offset f."},
    {Rvalg, "Rvalg a: push the value of the global scalar with data address a."},
    {Fetch, "Fetch: pop an address, push the word stored there."},
    {Set, "Set: pop a value, pop an address, store the value at that address."},
    {Index, "Index: pop the index b and the base address a, push a + b."},
    {Jmp, "Jmp p: continue at code position p."},
    {Jz, "Jz p: pop a value; if it is 0, continue at code position p."},
    {Call, "Call p: call the function whose Func is at position p with the top values as its "
           "arguments (first deepest); push its result if it returns one."},
    {Func, "Func pv lv: entry of a function with pv parameters and lv locals."},
    {Undef, "Undef: never emitted; no translation exists."},
    {Ret0, "Ret0: return without a value."},
    {Ret1, "Ret1: pop a value and return it."},
    {Stop, "Stop: end the program (after the start-up call of main)."},
    {Add, "Add: pop b, pop a, push a + b."},
    {Sub, "Sub: pop b, pop a, push a − b (unary minus is 0 − x)."},
    {Mul, "Mul: pop b, pop a, push a × b."},
    {Div, "Div: pop b, pop a, push a / b."},
    {Minus, "Minus: pop a, push −a (never emitted)."},
    {Not, "Not: pop a, push its bitwise complement (! is bitwise)."},
    {And, "And: pop b, pop a, push the bitwise and of a and b (both sides always evaluated)."},
    {Or, "Or: pop b, pop a, push the bitwise or of a and b (both sides always evaluated)."},
    {Lt, "Lt: pop b, pop a, push 1 if a < b, else 0."},
    {Le, "Le: pop b, pop a, push 1 if a <= b, else 0."},
    {Eq, "Eq: pop b, pop a, push 1 if a == b, else 0."},
    {Ne, "Ne: pop b, pop a, push 1 if a != b, else 0."},
    {Ge, "Ge: pop b, pop a, push 1 if a >= b, else 0."},
    {Gt, "Gt: pop b, pop a, push 1 if a > b, else 0."},
    {Print, "Print: pop a value and print it as a decimal number."},
    {Printch, "Printch: pop a value and print it as a character (a \\n prints CR LF)."},
}};

// Opcode is an unscoped enum, so op compares directly with the int index. If Add and Sub changed
// places, i = 16 would find op 17 and the result would be false.
constexpr bool opcode_descriptions_in_order() {
    for (int i = 0; i < opcode_count; ++i)
        if (opcode_descriptions[i].op != i) return false;
    return true;
}
static_assert(opcode_descriptions_in_order(), "opcode_descriptions rows must stand in opcode order");

}  // namespace compiler
