// The compiler as a library: one call compiles a source text held in
// memory and hands back everything the command line would print and write,
// and what a viewer needs to tie each output line to its source line.
// The command-line driver is a thin layer over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/observer.h"
#include "base/report.h"

namespace compiler {

// One output file as the CLI leaves it: `written` false means the CLI
// would not touch the file in this run (an earlier file of that name stays
// as it was); true means it is created or emptied and then holds `bytes`
// exactly (possibly nothing).
struct OutputFile {
    bool written = false;
    std::string bytes;
};

// A non-fatal problem the code generator wrote into the assembly text.
struct Problem {
    int position;       // code position of the instruction being translated
    std::string text;   // e.g. "zstack underflow", "use too many registers"
};

struct Variable {
    std::string name;
    int offset;         // parameters and locals: frame offset (the local is at bp - offset, the
                        // resolved Lval/Rval operand); globals: data address
    int size;           // words (1 for a scalar; array length for a global array)
    bool is_array;
};

struct Function {
    std::string name;
    int position;       // code position of its Func, 0 when never defined
    int parameters;     // how many of `locals` are parameters (the first ones)
    std::vector<Variable> locals;
};

// Something a beginner may not expect of the program, on a source line.
struct Note {
    int line;
    std::string text;
};

struct Result {
    std::string stdout_text;   // what the CLI prints, byte for byte
    int status = -1;           // 0 or -1, as the CLI exits
    OutputFile t3, out, lst;   // in the order the CLI writes them
    std::string t3_name, out_name, lst_name;  // the names the CLI would use

    // Viewer data (empty when parsing did not finish). The outputs are split
    // at every '\n': a text with k line ends has k + 1 lines, the last one the
    // rest after the final line end (empty for the assembly text).
    std::vector<int> line_of_position;  // source line of each code position (index 0 unused: 0)
    std::vector<int> lst_positions;     // per line of lst.bytes split at '\n': code position, -1 for none
    std::vector<int> t3_positions;      // per line of t3.bytes split at '\n': code position, -1 for header/trailer
    std::vector<Problem> problems;
    std::vector<Function> functions;
    std::vector<Variable> globals;
    int error_line = 0;                 // line named by a fatal "line N near ..." message, 0 for none
    std::vector<Note> notes;            // by line; one per line and cause
    base::ErrorMark error_mark;         // where to act on a missing token or a refused token; kind none otherwise
};

// Compiles `source` (the file's bytes) as `compile NAME` would, where NAME
// is `name` and the file holds `source`. Never touches the file system.
// When `observer` is given, it is told each step of the compile as it
// happens (base/observer.h); the result is the same with or without it.
Result compile_source(std::string_view source, std::string_view name, base::CompileObserver* observer = nullptr);

}  // namespace compiler
