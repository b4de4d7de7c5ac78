// Header, trailer and source-line comments of the assembly file.
#include "codegen/asm.h"

#include "base/layout.h"

namespace compiler {

constexpr char kHeader[] =
    ".s\n"
    " rz 0\n retv 28\n bp 29\n rads 30\n sp 31\n"
    " print 1\n printch 2\n"
    ".a 0\n"
    ".c \n";
constexpr char kInitSp[] = "   ld sp #%d ;; initialise sp\n";
constexpr char kInitBp[] = "   ld bp #%d ;; initialise bp\n";
constexpr char kTrailer[] = "\n.e \n";
constexpr char kLineComment[] = "   ;; ---- %d: %s\n";

void write_header(base::Writer& out) {
    out.put<kHeader>();
    out.put<kInitSp>(base::save_stack_start);
    out.put<kInitBp>(base::frames_start);
}

void write_trailer(base::Writer& out) { out.put<kTrailer>(); }

void write_line_comment(base::Writer& out, SourceText& source, int line) {
    const char* text = source.line_text(line);
    out.put<kLineComment>(line, text != nullptr ? text : "");
}

}  // namespace compiler
