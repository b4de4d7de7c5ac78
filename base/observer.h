// What a compile can tell someone watching it: each step the lexer, the
// symbol table, the code buffer, the parser, the resolution and the code
// generator take, reported to an observer as it happens. Every module holds
// a pointer to the observer, nullptr when nobody watches, and reports
// through a test of it marked unlikely and a call of a cold function of its
// own, so an unwatched compile pays one well-predicted test per step and
// keeps its inlining (the code generator tells each translation at the start
// of the next, one test per instruction; the parser tests once per compile
// and runs a watched or an unwatched copy of its procedures). Events carry plain numbers
// and texts only (token kinds, opcodes and symbol kinds as the modules
// number them), so this header sits below every layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace base {

enum class SymbolTable : std::uint8_t { global, local };
enum class SymbolOp : std::uint8_t { add, lookup };

// Why an operand was written after its instruction: a forward jump's
// target, a Call's callee position, a Func's count of locals, a local's
// frame index turned into its frame offset.
enum class PatchReason : std::uint8_t { jump, function, frame, local };

const char* patch_reason_name(PatchReason why);

// A symbol as an event reports it; `kind` numbers the symbol table's kinds
// (0 none, 1 array, 2 scalar, 3 function, 4 local).
struct SymbolFacts {
    int index;  // entry number, 0 for a lookup that found nothing
    const char* name;
    int kind;
    int addr;
    int count;
};

// An entry of the code generator's operand stack: `kind` an opcode Lit ..
// Rvalg, or 32 for a value in register `value`.
struct StackEntry {
    std::int32_t kind;
    std::int32_t value;
};

// The code generator's state around one instruction.
struct GeneratorState {
    std::vector<StackEntry> stack;  // bottom first
    int registers;                  // the register counter: r1 .. registers in use
};

// Every function does nothing, so an observer overrides what it wants.
class CompileObserver {
public:
    // A token read: its kind, its text (without a string's quotes), the
    // lexer's line once it is read, its first byte's offset in the text as
    // read and its length there (a string with its quotes; 0 at the end).
    virtual void token(int /*kind*/, std::string_view /*text*/, int /*line*/, int /*offset*/, int /*length*/) {}

    // A parse procedure entered and left, by its name in the code. A
    // procedure that an error ends is not reported as left.
    virtual void enter(const char* /*rule*/) {}
    virtual void leave(const char* /*rule*/) {}

    virtual void symbol(SymbolOp /*op*/, SymbolTable /*table*/, const SymbolFacts& /*facts*/) {}

    // An instruction appended at `position`, its operands as written then,
    // stamped with source line `line`.
    virtual void emit(int /*position*/, int /*op*/, const int* /*operands*/, int /*count*/, int /*line*/) {}

    // The operand whose first byte is at `position` rewritten.
    virtual void patch(int /*position*/, int /*old_value*/, int /*value*/, PatchReason /*why*/) {}

    // The message that ends the compile, as printed; `line` the line it
    // names, 0 for a message that names none.
    virtual void error(std::string_view /*text*/, int /*line*/) {}

    // The code generator starts a pass over the icode: "facts", "analysis"
    // or "writing".
    virtual void pass(const char* /*name*/) {}

    // One icode instruction translated (and, for a comparison joined with
    // the Jz after it, that Jz too): the assembly it wrote is the assembly
    // output's bytes from text_begin to text_end (none while the analysis
    // pass writes nothing).
    virtual void translate(int /*position*/, int /*op*/, const GeneratorState& /*before*/,
                           const GeneratorState& /*after*/, std::size_t /*text_begin*/, std::size_t /*text_end*/) {}

protected:
    ~CompileObserver() = default;
};

inline const char* patch_reason_name(PatchReason why) {
    switch (why) {
    case PatchReason::jump: return "jump";
    case PatchReason::function: return "function";
    case PatchReason::frame: return "frame";
    case PatchReason::local: return "local";
    }
    return "";
}

}  // namespace base
