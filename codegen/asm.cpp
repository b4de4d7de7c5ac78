// Header, trailer and source-line comments of the assembly file.
#include "codegen/asm.h"

#include "driver/output.h"
#include "frontend/source.h"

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

void write_header() {
    put<kHeader>();
    put<kInitSp>(SP_INIT);
    put<kInitBp>(BP_INIT);
}

void write_trailer() { put<kTrailer>(); }

void write_line_comment(int line) {
    const char* text = line_text(line);
    put<kLineComment>(line, text != nullptr ? text : "");
}
