// The in-memory compile: the same steps as the command line, with the
// writer's output, the messages and the viewer's notes all sent to the
// result instead of files and standard output.
#include "driver/api.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "codegen/passes.h"
#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "driver/output.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "icode/code.h"
#include "icode/object.h"
#include "icode/resolve.h"

namespace compiler {

namespace {

constexpr char kCannotOpen[] = "cannot open : %s\n";
constexpr char kOverwrite[] = "output would overwrite source : %s\n";

// Where the notes of one compile go while it runs.
struct Notes {
    std::vector<std::pair<int, std::string>> problems;
    std::vector<std::pair<std::size_t, int>> marks;
    std::vector<FrameRecord> frames;
};

// Points every sink of the compiler at `result` and `notes`, and back at
// the files and standard output when the compile ends.
class Capture {
public:
    Capture(Result& result, Notes& notes) {
        message_string = &result.stdout_text;
        problem_notes = &notes.problems;
        text_marks = &notes.marks;
        frame_records = &notes.frames;
    }
    ~Capture() {
        discard_output();
        output_string = nullptr;
        output_muted = false;
        message_string = nullptr;
        problem_notes = nullptr;
        text_marks = nullptr;
        frame_records = nullptr;
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
};

void set_names(Result& r, const std::string& path) {
    std::array<char, path_capacity> base{};
    cut_base_name(path.c_str(), base.data(), base.size());
    r.t3_name = std::string(base.data()) + ".t3";
    r.out_name = std::string(base.data()) + ".out";
    r.lst_name = std::string(base.data()) + ".lst";
}

// Without a file system, an output is the source when the names agree.
void check_not_source(const std::string& path, const std::string& output) {
    if (path == output) fatal_plain(kOverwrite, output.c_str());
}

void parse(std::string_view source) {
    init_char_classes();
    load_source(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
    advance();
    if (parse_program() == 0) fatal_error("syntax");
    resolve_addresses();
}

// Runs `write` with the output going into `file`.
template <typename Write>
void write_into(OutputFile& file, Write write) {
    file.written = true;
    output_string = &file.bytes;
    write();
    flush_output();
    output_string = nullptr;
}

void write_outputs(Result& r) {
    write_into(r.t3, [] { generate_code(); });
    write_into(r.out, [] {
        write_object_header(nullptr, code_top(), static_cast<int>(data_top & 0xFFFFu));
        write_object_code();
    });
    write_into(r.lst, [] { write_listing(); });
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// The listing: an empty first line, then one line per instruction.
void fill_lst_positions(Result& r) {
    if (!r.lst.written) return;
    r.lst_positions.push_back(-1);
    for (int q = 1; q < code_top(); q += opcode_size(code_byte(q))) r.lst_positions.push_back(q);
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
    bool array = s.kind == skARRAY;
    return Variable{s.name.data(), s.addr, array ? s.count : 1, array};
}

void fill_symbols(Result& r, const Notes& notes) {
    for (int i = 1; i <= symbols.global_count; ++i) {
        const Symbol& s = get_symbol(i);
        if (s.kind == skSCALAR || s.kind == skARRAY) r.globals.push_back(variable_of(s));
        if (s.kind != skFUNCTION) continue;
        Function f{s.name.data(), s.addr, s.count, {}};
        for (const FrameRecord& frame : notes.frames) {
            if (frame.symbol != i) continue;
            f.parameters = frame.parameters;
            f.locals.clear();
            for (const LocalRecord& local : frame.locals) f.locals.push_back(Variable{local.name.data(), local.offset, 1, false});
        }
        r.functions.push_back(std::move(f));
    }
}

void fill_viewer_data(Result& r, const Notes& notes) {
    r.line_of_position.assign(static_cast<std::size_t>(code_top()), 0);
    for (int p = 1; p < code_top(); ++p) r.line_of_position[static_cast<std::size_t>(p)] = code_buffer.line_map[p];
    fill_lst_positions(r);
    fill_t3_positions(r, notes);
    for (const auto& [position, text] : notes.problems) r.problems.push_back(Problem{position, text});
    fill_symbols(r, notes);
}

}  // namespace

Result compile_source(std::string_view source, std::string_view name) {
    reset_compiler();
    error_line = 0;
    Result r;
    Notes notes;
    Capture capture(r, notes);
    std::string path(name);
    set_names(r, path);
    bool parsed = false;
    try {
        if (path.size() >= path_capacity) fatal_plain(kCannotOpen, path.c_str());
        check_not_source(path, r.out_name);
        check_not_source(path, r.lst_name);
        check_not_source(path, r.t3_name);
        parse(source);
        parsed = true;
        write_outputs(r);
        r.status = 0;
    } catch (const CompileAbort&) {
        r.status = -1;
    }
    if (parsed) fill_viewer_data(r, notes);
    r.error_line = error_line;
    return r;
}

}  // namespace compiler
