// The steps of one compile. The fatal path is CompileAbort, caught here:
// the output begun last keeps what was handed to it before the error.
#include "driver/compilation.h"

#include "icode/listing.h"
#include "icode/object.h"
#include "icode/resolve.h"

namespace compiler {

namespace {

constexpr char kCannotOpen[] = "cannot open : %s\n";
constexpr char kTooLong[] = "source too long > 10000 bytes : %s\n";
static_assert(base::source_capacity == 10000, "kTooLong names the limit");

void parse(Compilation& c, std::string_view source, const std::string& source_path) {
    if (!c.source.load(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()))
        c.report.fail(kTooLong, source_path.c_str());
    c.source.advance();
    if (!c.parser.parse()) c.lexer.fail("syntax");
    resolve_addresses(c.code, [&c](int callee) { return c.symbols.get(callee).addr; });
}

void begin(Compilation& c, OutputSink& sink, OutputKind kind, const std::string& name) {
    if (!sink.begin(kind, c.writer)) c.report.fail(kCannotOpen, name.c_str());
}

// Writes the three outputs; false when any of them failed to be written.
bool write_outputs(Compilation& c, const OutputNames& names, OutputSink& sink) {
    bool ok = true;
    begin(c, sink, OutputKind::t3, names.t3);
    c.generator.generate_code();
    ok = sink.end(OutputKind::t3, c.writer) && ok;
    begin(c, sink, OutputKind::out, names.out);
    write_object_header(c.writer, c.code.top(), static_cast<int>(c.parser.data_top() & 0xFFFFu));
    write_object_code(c.writer, c.code);
    ok = sink.end(OutputKind::out, c.writer) && ok;
    begin(c, sink, OutputKind::lst, names.lst);
    write_listing(c.writer, c.code);
    ok = sink.end(OutputKind::lst, c.writer) && ok;
    return ok;
}

}  // namespace

int run_compile(Compilation& c, std::string_view source, const std::string& source_path, const OutputNames& names,
                OutputSink& sink, bool& parsed) {
    parsed = false;
    try {
        parse(c, source, source_path);
        parsed = true;
        return write_outputs(c, names, sink) ? 0 : -1;
    } catch (const base::CompileAbort&) {
        c.writer.discard();
        return -1;
    }
}

}  // namespace compiler
