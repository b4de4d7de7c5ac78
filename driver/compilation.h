// One compile: the state of every module in one object, and the steps that
// run the modules in their fixed order. A new compile is a new Compilation,
// so nothing of an earlier compile is left over. The object is large (the
// code buffer and its line map alone take 192 KiB): allocate it on the heap
// with make_compilation. Its big tables are not cleared when it is made;
// each module writes a table entry before reading it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/output.h"
#include "base/report.h"
#include "codegen/passes.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "icode/code.h"

namespace compiler {

struct Compilation {
    Compilation() {}  // user-provided, so that making one does not clear its tables

    base::Report report;
    base::Writer writer;
    Lexer lexer{report};  // with the source text it reads
    SourceText& source = lexer.source();
    Symbols symbols{report, lexer};
    CodeBuffer code{report, lexer};
    Parser parser{lexer, symbols, code};
    CodeGenerator generator{writer, report, lexer, code, lexer.source()};

    // Hands `observer` (nullptr for none) to every module that reports.
    void observe(base::CompileObserver* observer) {
        report.set_observer(observer);
        lexer.set_observer(observer);
        symbols.set_observer(observer);
        code.set_observer(observer);
        parser.set_observer(observer);
        generator.set_observer(observer);
    }
};

inline std::unique_ptr<Compilation> make_compilation() { return std::unique_ptr<Compilation>(new Compilation); }

enum class OutputKind { t3, out, lst };

// Where the compile puts its three outputs, in the order t3, out, lst.
// `begin` points the writer at the output (false when it cannot be
// created); `end` finishes it (false when writing it failed).
class OutputSink {
public:
    virtual bool begin(OutputKind kind, base::Writer& writer) = 0;
    virtual bool end(OutputKind kind, base::Writer& writer) = 0;

protected:
    ~OutputSink() = default;
};

struct OutputNames {
    std::string t3, out, lst;
};

// Loads `source` (the bytes of the file at `source_path`, of which the
// first source_read_capacity count; a text longer than the limit is
// refused), parses it, resolves the addresses and writes the outputs into
// `sink`, each begun only when its step is reached, so an error while
// reading or parsing leaves every output untouched. Returns the exit
// status (0 or -1); the messages are in c.report. `parsed` tells whether
// parsing finished.
int run_compile(Compilation& c, std::string_view source, const std::string& source_path, const OutputNames& names,
                OutputSink& sink, bool& parsed);

}  // namespace compiler
