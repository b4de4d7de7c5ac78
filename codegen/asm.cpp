// Header, trailer and source-line comments of the assembly file.
#include "codegen/asm.h"

#include "base/layout.h"
#include "base/registers.h"

namespace compiler {

// Writes the fixed text around the generated code and the comments that quote the source. The
// formats are constexpr arrays because put takes them as template arguments. In the header, the
// register symbols come before the instructions that load sp and bp by name.
constexpr char kSymbols[] = ".s\n";
constexpr char kSymbol[] = " %s %d\n";
constexpr char kTrapsAndSections[] =
    " print 1\n printch 2\n"
    ".a 0\n"
    ".c \n";
constexpr char kInitSp[] = "   ld sp #%d ;; initialise sp\n";
constexpr char kInitBp[] = "   ld bp #%d ;; initialise bp\n";
constexpr char kTrailer[] = "\n.e \n";
constexpr char kLineComment[] = "   ;; ---- %d: %s\n";

void write_header(base::Writer& out) {
    out.put<kSymbols>();
    for (const base::NamedRegister& r : base::named_registers) out.put<kSymbol>(r.name, r.number);
    out.put<kTrapsAndSections>();
    out.put<kInitSp>(base::save_stack_start);
    out.put<kInitBp>(base::frames_start);
}

void write_trailer(base::Writer& out) { out.put<kTrailer>(); }

void write_line_comment(base::Writer& out, SourceText& source, int line) {
    // A line without text still gets its numbered comment; the empty string keeps a null pointer
    // from reaching %s.
    const char* text = source.line_text(line);
    out.put<kLineComment>(line, text != nullptr ? text : "");
}

}  // namespace compiler
