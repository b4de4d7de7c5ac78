// The in-memory compile: the checks of the command line that need no file
// system, then the same compile with every output written into the
// result, and the viewer's notes gathered on the way.
#include "driver/api.h"

#include <algorithm>
#include <array>
#include <utility>

#include "driver/compilation.h"
#include "driver/driver.h"
#include "driver/notes.h"

namespace compiler {

namespace {

const std::string kCannotOpen = "cannot open : ";
const std::string kOverwrite = "output would overwrite source : ";

// Each output a string of the result.
class MemorySink : public OutputSink {
public:
    explicit MemorySink(Result& r) : r_(r) {}

    bool begin(OutputKind kind, base::Writer& writer) override {
        OutputFile& file = file_of(kind);
        file.written = true;
        writer.to_string(&file.bytes);
        return true;
    }

    bool end(OutputKind, base::Writer& writer) override {
        writer.flush();
        writer.to_string(nullptr);
        return true;
    }

private:
    OutputFile& file_of(OutputKind kind) { return kind == OutputKind::t3 ? r_.t3 : kind == OutputKind::out ? r_.out : r_.lst; }

    Result& r_;
};

// What the compile notes for the viewer while it runs.
struct Notes {
    std::vector<ProblemNote> problems;
    std::vector<TextMark> marks;
    ParseFacts parse;
};

void set_names(Result& r, const std::string& path) {
    std::array<char, path_capacity> base{};
    cut_base_name(path.c_str(), base.data(), base.size());
    r.t3_name = std::string(base.data()) + ".t3";
    r.out_name = std::string(base.data()) + ".out";
    r.lst_name = std::string(base.data()) + ".lst";
}

// The checks of the command line before it reads the source; without a
// file system an output is the source when the names agree. False after
// writing why the compile stops.
bool check_name(Result& r, const std::string& path) {
    if (path.size() >= path_capacity) {
        r.stdout_text = kCannotOpen + path + "\n";
        return false;
    }
    for (const std::string* output : {&r.out_name, &r.lst_name, &r.t3_name}) {
        if (path == *output) {
            r.stdout_text = kOverwrite + *output + "\n";
            return false;
        }
    }
    return true;
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// The listing: an empty first line, then one line per instruction.
void fill_lst_positions(Result& r, const CodeBuffer& code) {
    if (!r.lst.written) return;
    r.lst_positions.push_back(-1);
    for (int q = 1; q < code.top(); q += opcode_size(code.byte(q))) r.lst_positions.push_back(q);
    r.lst_positions.resize(line_count(r.lst.bytes), -1);
}

// Each line of the assembly text belongs to the instruction whose text
// started last at or before it; header and trailer lines to none.
void fill_t3_positions(Result& r, const Notes& notes) {
    if (!r.t3.written) return;
    const std::string& text = r.t3.bytes;
    std::size_t mark = 0;
    int position = -1;
    for (std::size_t start = 0;;) {
        while (mark < notes.marks.size() && notes.marks[mark].first <= start) position = notes.marks[mark++].second;
        r.t3_positions.push_back(position);
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

Variable variable_of(const Symbol& s) {
    bool array = s.kind == SymbolKind::array;
    return Variable{s.name.data(), s.addr, array ? s.count : 1, array};
}

// Functions and globals in the order of the table; a function's frame is
// the one of its last definition.
void fill_symbols(Result& r, const Symbols& symbols, const Notes& notes) {
    for (int i = 1; i <= symbols.global_count(); ++i) {
        const Symbol& s = symbols.get(i);
        if (s.kind == SymbolKind::scalar || s.kind == SymbolKind::array) r.globals.push_back(variable_of(s));
        if (s.kind != SymbolKind::function) continue;
        Function f{s.name.data(), s.addr, s.count, {}};
        for (const FrameRecord& frame : notes.parse.frames) {
            if (frame.symbol != i) continue;
            f.parameters = frame.parameters;
            f.locals.clear();
            for (const LocalRecord& local : frame.locals) f.locals.push_back(Variable{local.name.data(), local.offset, 1, false});
        }
        r.functions.push_back(std::move(f));
    }
}

void fill_viewer_data(Result& r, const Compilation& c, const Notes& notes) {
    r.line_of_position.assign(static_cast<std::size_t>(c.code.top()), 0);
    for (int p = 1; p < c.code.top(); ++p) r.line_of_position[static_cast<std::size_t>(p)] = c.code.line_at(p);
    fill_lst_positions(r, c.code);
    fill_t3_positions(r, notes);
    for (const ProblemNote& note : notes.problems) r.problems.push_back(Problem{note.position, note.text});
    fill_symbols(r, c.symbols, notes);
    r.notes = learner_notes(c.code, c.symbols, notes.parse);
}

}  // namespace

Result compile_source(std::string_view source, std::string_view name, base::CompileObserver* observer) {
    Result r;
    std::string path(name);
    set_names(r, path);
    if (!check_name(r, path)) return r;
    std::unique_ptr<Compilation> c = make_compilation();
    c->observe(observer);
    Notes notes;
    c->parser.record_facts(&notes.parse);
    c->generator.collect_problems(&notes.problems);
    c->generator.collect_marks(&notes.marks);
    MemorySink sink(r);
    bool parsed = false;
    r.status = run_compile(*c, source, path, OutputNames{r.t3_name, r.out_name, r.lst_name}, sink, parsed);
    r.stdout_text = c->report.text();
    r.error_line = c->report.error_line();
    r.error_mark = c->report.mark();
    if (parsed) fill_viewer_data(r, *c, notes);
    return r;
}

}  // namespace compiler
