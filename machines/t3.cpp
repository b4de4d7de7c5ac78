// Loader and interpreter of the target machine's assembly text.
//
// The loader (T3Loader) walks the text line by line through its parts,
// one short step per kind of line: ".s", the name declarations, ".a 0",
// ".c ", the code lines and ".e "; then it resolves the labels and adds the
// end marker. Code lines are
// instructions (they begin with a blank), comments (first word starts with
// ";;"), labels (":name" in column 1) and empty lines. The lines the code
// generator writes when it cannot translate the program stand in column 1;
// they and every other line it cannot read stop the load with a message
// naming the line.
//
// The loader also follows the groups of instruction comments to give each
// instruction the source line that the source-line comments tell.
//
// The interpreter keeps 32 registers (register 0 reads 0 and drops writes),
// the flags as the last result and its overflow, and the memory, and runs
// the decoded instructions with threaded dispatch, the budget of steps
// counted down in a local. Each operation is written once; the arithmetic
// and the jump conditions come from machine.h. A template parameter leaves
// the trace code out of ordinary runs.
#include "machines/t3.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "base/problem_texts.h"
#include "base/registers.h"

namespace machines {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal number with an optional minus sign that fits in 32 bits.
bool parse_number(std::string_view s, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > std::int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

struct Trap {
    const char* name;
    int number;
};
constexpr std::array<Trap, 2> trap_names{{{"print", 1}, {"printch", 2}}};

// A name the header may declare, a register or a trap: its number.
bool find_name(std::string_view s, int& number) {
    for (const base::NamedRegister& n : base::named_registers)
        if (s == n.name) {
            number = n.number;
            return true;
        }
    for (const Trap& n : trap_names)
        if (s == n.name) {
            number = n.number;
            return true;
        }
    return false;
}

bool parse_register(std::string_view s, std::uint8_t& r) {
    for (const base::NamedRegister& n : base::named_registers)
        if (s == n.name) {
            r = static_cast<std::uint8_t>(n.number);
            return true;
        }
    if (s.size() < 2 || s.size() > 3 || s[0] != 'r') return false;
    std::int32_t v = 0;
    if (!parse_number(s.substr(1), v) || s[1] == '-' || v > 31) return false;
    if (s.size() == 3 && s[1] == '0') return false;  // no "r07"
    r = static_cast<std::uint8_t>(v);
    return true;
}

// The part of "@d" or "#v" after its sign character.
bool parse_prefixed(std::string_view s, char prefix, std::int32_t& value) {
    return s.size() >= 2 && s[0] == prefix && parse_number(s.substr(1), value);
}

bool parse_condition(std::string_view s, Cond& c) {
    static constexpr std::array<std::pair<const char*, Cond>, 7> names{{{"always", Cond::always},
                                                                        {"eq", Cond::eq},
                                                                        {"neq", Cond::neq},
                                                                        {"lt", Cond::lt},
                                                                        {"le", Cond::le},
                                                                        {"gt", Cond::gt},
                                                                        {"ge", Cond::ge}}};
    for (const auto& [name, cond] : names)
        if (s == name) {
            c = cond;
            return true;
        }
    return false;
}

bool parse_alu(std::string_view s, AluOp& op) {
    static constexpr std::array<std::pair<const char*, AluOp>, 7> names{{{"add", AluOp::add},
                                                                         {"sub", AluOp::sub},
                                                                         {"mul", AluOp::mul},
                                                                         {"div", AluOp::div},
                                                                         {"and", AluOp::and_},
                                                                         {"or", AluOp::or_},
                                                                         {"xor", AluOp::xor_}}};
    for (const auto& [name, o] : names)
        if (s == name) {
            op = o;
            return true;
        }
    return false;
}

// A line the code generator writes into the file instead of code: the
// text of its problem without the line end, or empty.
std::string_view compiler_problem(std::string_view line) {
    for (const base::ProblemText& problem : base::problem_texts) {
        if (problem.place != base::ProblemPlace::assembly_line) continue;
        std::string_view text = problem.text;
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (line == text) return text;
    }
    return {};
}

// Decodes the words of one instruction line; returns an empty string on
// success, else what the line should have looked like.
std::string decode(const std::vector<std::string_view>& w, T3Instruction& in) {
    std::string_view m = w[0];
    std::size_t n = w.size() - 1;  // operands
    if (m == "ld") {
        const char* form = "expected ld rD #value, ld rD @displacement rB or ld rD address";
        if (n < 2 || !parse_register(w[1], in.rd)) return form;
        if (n == 2 && parse_prefixed(w[2], '#', in.value)) {
            in.op = T3Op::ld_imm;
        } else if (n == 3 && parse_prefixed(w[2], '@', in.value) && parse_register(w[3], in.ra)) {
            in.op = T3Op::ld_mem;
        } else if (n == 2 && parse_number(w[2], in.value)) {
            in.op = T3Op::ld_abs;
        } else {
            return form;
        }
        return "";
    }
    if (m == "st") {
        in.op = T3Op::st;
        if (n == 3 && parse_prefixed(w[1], '@', in.value) && parse_register(w[2], in.ra) &&
            parse_register(w[3], in.rb))
            return "";
        return "expected st @displacement rB rS";
    }
    AluOp alu = AluOp::add;
    if (parse_alu(m, alu)) {
        const int k = static_cast<int>(alu);
        if (n == 3 && parse_register(w[1], in.rd) && parse_register(w[2], in.ra)) {
            if (parse_register(w[3], in.rb)) {
                in.op = static_cast<T3Op>(static_cast<int>(T3Op::add) + k);
                return "";
            }
            if (parse_prefixed(w[3], '#', in.value)) {
                in.op = static_cast<T3Op>(static_cast<int>(T3Op::add_imm) + k);
                return "";
            }
        }
        return format("expected %.*s rD rA rB or %.*s rD rA #value", static_cast<int>(m.size()),
                      m.data(), static_cast<int>(m.size()), m.data());
    }
    if (m == "jmp") {
        if (n == 2 && parse_condition(w[1], in.cond)) {
            in.op = static_cast<T3Op>(static_cast<int>(T3Op::jmp_always) + static_cast<int>(in.cond));
            return "";
        }
        return "expected jmp always|eq|neq|lt|le|gt|ge label";
    }
    if (m == "jal") {
        in.op = T3Op::jal;
        if (n == 2 && parse_register(w[1], in.rd)) return "";
        return "expected jal rD label";
    }
    if (m == "jr") {
        in.op = T3Op::jr;
        if (n == 1 && parse_register(w[1], in.ra)) return "";
        return "expected jr rA";
    }
    if (m == "trap") {
        if (n == 2 && parse_register(w[2], in.ra)) {
            if (w[1] == "print") in.op = T3Op::print;
            else if (w[1] == "printch") in.op = T3Op::printch;
            else if (w[1] == "stop") in.op = T3Op::stop;
            else return "expected trap print rA, trap printch rA or trap stop rA";
            return "";
        }
        return "expected trap print rA, trap printch rA or trap stop rA";
    }
    return format("unknown instruction %.*s", static_cast<int>(m.size()), m.data());
}

std::string join(const std::vector<std::string_view>& w) {
    std::string r;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (i) r += ' ';
        r.append(w[i]);
    }
    return r;
}

// The file begins with the magic word of an object file.
bool is_object_file(std::string_view text) {
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == (base::object_magic >> 8) &&
           static_cast<unsigned char>(text[1]) == (base::object_magic & 0xFF);
}

bool writes_register(T3Op op) {
    return op == T3Op::ld_imm || op == T3Op::ld_mem || op == T3Op::ld_abs || op == T3Op::jal ||
           (op >= T3Op::add && op <= T3Op::xor_imm);
}

// A source-line comment `;; ---- 12: text`: its line number and its text.
bool parse_source_comment(std::string_view line, const std::vector<std::string_view>& words,
                          int& number, std::string_view& text) {
    if (words.size() < 3 || words[0] != ";;" || words[1] != "----") return false;
    std::string_view n = words[2];
    if (n.size() < 2 || n.back() != ':') return false;
    std::int32_t v = 0;
    if (n[0] == '-' || !parse_number(n.substr(0, n.size() - 1), v)) return false;
    number = v;
    std::size_t at = static_cast<std::size_t>(n.data() + n.size() - line.data());
    text = line.substr(at);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return true;
}

// An instruction comment `;; ---- Name operands`: the name of an opcode.
bool is_instruction_comment(const std::vector<std::string_view>& words) {
    return words.size() >= 3 && words[0] == ";;" && words[1] == "----" && words[2][0] >= 'A' &&
           words[2][0] <= 'Z';
}

bool is_conditional_jump(const T3Instruction& in) {
    return (in.op >= T3Op::jmp_eq && in.op <= T3Op::jmp_ge) ||
           (in.op == T3Op::undefined_jump && in.cond != Cond::always);
}

// Follows the groups of the code part to give each instruction its note.
// A group begins at an instruction comment, except that the comment of a
// Jz that directly follows a conditional jump belongs to that jump: the
// compiler writes it after the compare and jump it joined into one.
class NoteKeeper {
public:
    explicit NoteKeeper(T3Program& p) : p_(p) { p_.notes.assign(1, SourceNote{}); }
    void instruction_comment(const std::vector<std::string_view>& words) {
        const bool joined = words[2] == "Jz" && after_jump_;
        if (!joined) {
            group_first_ = p_.note.size();
            group_note_ = 0;
        }
        after_jump_ = false;
    }
    void source_comment(int line, std::string_view text) {
        const std::string t(text);
        p_.notes.push_back(SourceNote{SourceNote::Kind::own, line, t});
        group_note_ = static_cast<int>(p_.notes.size()) - 1;
        p_.notes.push_back(SourceNote{SourceNote::Kind::after, line, t});
        above_ = group_note_ + 1;
        for (std::size_t i = group_first_; i < p_.note.size(); ++i) p_.note[i] = group_note_;
        after_jump_ = false;
    }
    void instruction(const T3Instruction& in) {
        p_.note.push_back(group_note_ != 0 ? group_note_ : above_);
        after_jump_ = is_conditional_jump(in);
    }
    void other_line() { after_jump_ = false; }

private:
    T3Program& p_;
    std::size_t group_first_ = 0;
    int group_note_ = 0;  // the note of the open group's own source-line comment
    int above_ = 0;       // the "after" note of the last source-line comment
    bool after_jump_ = false;
};

}  // namespace

std::string register_name(int r) { return base::register_name(r); }

const SourceNote& T3Program::source_line(std::size_t i) const {
    if (i >= note.size()) i = note.size() - 1;
    if (note.empty()) return notes[0];
    return notes[static_cast<std::size_t>(note[i])];
}

namespace {

// One line of the text that is not empty, without its line end, its
// trailing blanks and a CR.
struct Line {
    int number = 0;  // from 1
    std::string_view text;
    std::vector<std::string_view> words;

    bool indented() const { return is_blank(text[0]); }
    bool comment() const { return words[0].substr(0, 2) == ";;"; }
};

// The lines of a text one by one, counting the empty ones it skips.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next(Line& line) {
        while (pos_ < text_.size()) {
            std::size_t eol = text_.find('\n', pos_);
            if (eol == std::string_view::npos) eol = text_.size();
            std::string_view t = text_.substr(pos_, eol - pos_);
            pos_ = eol + 1;
            ++number_;
            while (!t.empty() && (is_blank(t.back()) || t.back() == '\r')) t.remove_suffix(1);
            if (t.empty()) continue;
            line = Line{number_, t, split_words(t)};
            return true;
        }
        return false;
    }
    int lines_read() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

// The words of an instruction line before its comment.
std::vector<std::string_view> without_comment(std::vector<std::string_view> words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].substr(0, 2) == ";;") {
            words.resize(i);
            break;
        }
    return words;
}

// Reads a text part by part: the header (".s", the names, ".a 0", ".c "),
// the code lines (instructions, labels, comments with their source notes)
// up to ".e "; then resolves the labels and adds the end marker.
class T3Loader {
public:
    T3Loader(T3Program& program, RunResult& result) : program_(program), result_(result), notes_(program) {}

    bool load(std::string_view text) {
        LineReader lines(text);
        Line line;
        while (lines.next(line))
            if (!take(line)) return false;
        if (part_ != Part::end)
            return fail(std::max(lines.lines_read(), 1), part_ == Part::start
                                                        ? "the text is empty, expected the header line .s"
                                                        : "the text ends without its closing .e line");
        resolve_labels();
        add_end_marker();
        return true;
    }

private:
    enum class Part { start, names, data, code, end };
    struct Place {
        std::uint32_t index;  // instruction index the label stands before
        int line;
    };

    bool fail(int line, const std::string& message) {
        result_.status = status_bad_line;
        result_.error = format("%s:%d: %s", program_.name.c_str(), line, message.c_str());
        return false;
    }

    bool take(const Line& l) {
        if (part_ == Part::end) return fail(l.number, "text after the closing .e line");
        if (part_ == Part::start) return start_line(l);
        if (l.comment()) {
            if (part_ == Part::code) comment_line(l);
            return true;
        }
        if (part_ == Part::names) return name_line(l);
        if (part_ == Part::data) return data_line(l);
        return code_line(l);
    }

    // The header.
    bool start_line(const Line& l) {
        if (l.text != ".s") return fail(l.number, "expected the header line .s");
        part_ = Part::names;
        return true;
    }
    bool name_line(const Line& l) {
        if (l.words.size() == 2 && l.words[0] == ".a") {
            if (l.words[1] != "0") return fail(l.number, "expected .a 0");
            part_ = Part::data;
            return true;
        }
        if (!l.indented() || l.words.size() != 2)
            return fail(l.number, "expected a name and its number, or .a 0");
        std::int32_t number = 0;
        if (!parse_number(l.words[1], number)) return fail(l.number, "expected a name and its number");
        int known = 0;
        if (!find_name(l.words[0], known)) return fail(l.number, "unknown name in the header");
        if (known != number)
            return fail(l.number, format("%.*s is %d on this machine", static_cast<int>(l.words[0].size()),
                                         l.words[0].data(), known));
        return true;
    }
    bool data_line(const Line& l) {
        if (l.text != ".c") return fail(l.number, "expected .c");
        part_ = Part::code;
        return true;
    }

    // The code part.
    bool code_line(const Line& l) {
        if (l.text == ".e") {
            part_ = Part::end;
            program_.end_line = l.number;
            return true;
        }
        if (l.text[0] == ':') return label_line(l);
        if (!l.indented()) return unreadable_line(l);
        return instruction_line(l);
    }
    void comment_line(const Line& l) {
        int source_line = 0;
        std::string_view source_text;
        if (parse_source_comment(l.text, l.words, source_line, source_text))
            notes_.source_comment(source_line, source_text);
        else if (is_instruction_comment(l.words))
            notes_.instruction_comment(l.words);
        else
            notes_.other_line();
    }
    bool label_line(const Line& l) {
        std::string label(l.text.substr(1));
        if (label.empty() || l.words.size() != 1) return fail(l.number, "a label line is a colon and one name");
        auto [it, fresh] =
            labels_.emplace(label, Place{static_cast<std::uint32_t>(program_.code.size()), l.number});
        if (!fresh)
            return fail(l.number,
                        format("label %s is defined twice (first on line %d)", label.c_str(), it->second.line));
        notes_.other_line();
        return true;
    }
    bool unreadable_line(const Line& l) {
        if (const std::string_view problem = compiler_problem(l.text); !problem.empty())
            return fail(l.number, format("%.*s: the compiler could not translate the program",
                                         static_cast<int>(problem.size()), problem.data()));
        return fail(l.number, "cannot read this line");
    }
    bool instruction_line(const Line& l) {
        const std::vector<std::string_view> ins = without_comment(l.words);
        T3Instruction in;
        in.line = l.number;
        const std::string problem = decode(ins, in);
        if (!problem.empty()) return fail(l.number, "cannot read this line: " + problem);
        const bool names_label = in.op == T3Op::jal || (in.op >= T3Op::jmp_always && in.op <= T3Op::jmp_ge);
        if (writes_register(in.op) && in.rd == 0) in.rd = rz_sink;
        if (in.op == T3Op::jal) in.value = static_cast<std::int32_t>(program_.code.size()) + 1;
        program_.code.push_back(in);
        program_.text.push_back(join(ins));
        program_.label.emplace_back(names_label ? ins[2] : "");
        notes_.instruction(in);
        return true;
    }

    // A jump or call to a label that no line defines becomes an operation
    // that reports it when it is executed.
    void resolve_labels() {
        for (std::size_t i = 0; i < program_.code.size(); ++i) {
            if (program_.label[i].empty()) continue;
            T3Instruction& in = program_.code[i];
            auto it = labels_.find(program_.label[i]);
            if (it != labels_.end())
                in.target = it->second.index;
            else
                in.op = in.op == T3Op::jal ? T3Op::undefined_call : T3Op::undefined_jump;
        }
    }
    // Running into the end marker is running past the last instruction.
    void add_end_marker() {
        T3Instruction end;
        end.op = T3Op::past_end;
        end.line = program_.code.empty() ? program_.end_line : program_.code.back().line;
        program_.code.push_back(end);
        program_.note.push_back(program_.note.empty() ? 0 : program_.note.back());
    }

    T3Program& program_;
    RunResult& result_;
    NoteKeeper notes_;
    Part part_ = Part::start;
    std::unordered_map<std::string, Place> labels_;
};

}  // namespace

bool load_t3(std::string_view text, std::string_view name, T3Program& program, RunResult& result) {
    program = T3Program{};
    program.name = std::string(name);
    if (is_object_file(text)) {
        result.status = status_bad_line;
        result.error = program.name + ": an object file, not an assembly text: icoderun runs it";
        return false;
    }
    return T3Loader(program, result).load(text);
}

namespace {

std::string flags_text(const Flags& f) {
    std::string s = "flags=";
    s += f.z ? 'Z' : '-';
    s += f.n ? 'N' : '-';
    s += f.v ? 'V' : '-';
    return s;
}

// "prog.t3:31 (line 2: x = a / b;): message", or "(after line 2: ...)", or
// without the parenthesis when no source-line comment stands above.
[[gnu::cold]] void fail(const T3Program& p, T3State& s, int status, std::size_t at,
                        const std::string& message) {
    const SourceNote& note = p.source_line(at);
    std::string where = format("%s:%d", p.name.c_str(), p.code[at].line);
    if (note.kind != SourceNote::Kind::none)
        where += format(" (%sline %d%s%s)", note.kind == SourceNote::Kind::after ? "after " : "",
                        note.line, note.text.empty() ? "" : ": ", note.text.c_str());
    s.end = Event::error;
    s.status = status;
    s.error = where + ": " + message;
}

[[gnu::cold]] std::string address_message(std::int32_t a) {
    return format("address %d is outside memory (0 to %d)", a, base::memory_words - 1);
}

inline bool in_memory(std::int32_t a) {
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(base::memory_words);
}

// The address rB + d, wrapped to a word.
inline std::int32_t address(std::int32_t base_word, std::int32_t d) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base_word) + static_cast<std::uint32_t>(d));
}

// What the trace shows of an instruction's effects.
void trace_register(std::string* change, std::uint8_t rd, std::int32_t v) {
    if (rd != rz_sink) *change += format("%s=%d ", register_name(rd).c_str(), v);
}
void trace_flags(std::string* change, std::int32_t result, bool overflow) {
    *change += flags_text(flags_of(result, overflow)) + ' ';
}
void trace_jump(std::string* change, const T3Program& p, std::size_t to) {
    *change += format("-> line %d ", to < p.instruction_count() ? p.code[to].line : p.end_line);
}

// The registers that the interpreter keeps in locals, put back into the
// state when a run of steps ends.
struct T3Locals {
    std::size_t pc;
    std::int32_t flag_result;
    bool flag_overflow;
    std::uint64_t executed;
};

Event leave(T3State& s, const T3Locals& l, std::string* change, Event e) {
    s.pc = l.pc;
    s.flag_result = l.flag_result;
    s.flag_overflow = l.flag_overflow;
    s.steps += l.executed;
    if (change && !change->empty() && change->back() == ' ') change->pop_back();
    return e;
}

// The end of an instruction executed alone: its pc and its step; the
// flags are already in the state. The pc is kept as an index beside the
// record: the next one, or where the instruction jumped.
[[gnu::always_inline]] inline Event leave_one(T3State& s, std::size_t next_pc) {
    s.pc = next_pc;
    ++s.steps;
    return Event::none;
}

// The operations in T3Op order: the loads and the store, those that come
// in a register form and an immediate form, the jump conditions, the rest.
#define T3_MEMORY_OPERATIONS(X) X(ld_imm) X(ld_mem) X(ld_abs) X(st)
#define T3_OTHER_OPERATIONS(X) \
    X(jal) X(jr) X(print) X(printch) X(stop) X(undefined_jump) X(undefined_call) X(past_end)
#define T3_ALU_OPERATIONS(X) \
    X(add, add_imm) X(sub, sub_imm) X(mul, mul_imm) X(div, div_imm) X(and_, and_imm) X(or_, or_imm) X(xor_, xor_imm)
#define T3_CONDITIONS(X) X(always) X(eq) X(neq) X(lt) X(le) X(gt) X(ge)

#define T3_CHECK_ORDER(NAME, IMM)                                                               \
    static_assert(static_cast<int>(T3Op::IMM) - static_cast<int>(T3Op::NAME) ==                 \
                  static_cast<int>(T3Op::add_imm) - static_cast<int>(T3Op::add));                 \
    static_assert(static_cast<int>(T3Op::NAME) - static_cast<int>(T3Op::add) == static_cast<int>(AluOp::NAME));
T3_ALU_OPERATIONS(T3_CHECK_ORDER)
#undef T3_CHECK_ORDER
#define T3_CHECK_ORDER(NAME)                                                                   \
    static_assert(static_cast<int>(T3Op::jmp_##NAME) - static_cast<int>(T3Op::jmp_always) ==   \
                  static_cast<int>(Cond::NAME));
T3_CONDITIONS(T3_CHECK_ORDER)
#undef T3_CHECK_ORDER


// How the interpreter goes from one instruction to the next: through the
// budget (runs), or not at all (one: it executes the instruction at the
// pc and returns).
enum class Pace : std::uint8_t { runs, one };

// The interpreter: registers and memory are used in place, the position
// (a pointer to the record), the flags and the budget in locals that go
// back into the state when the run of steps ends. Each operation is
// written once below, after its label and up to T3_NEXT; the ALU operations
// once for both operand forms, the jumps once for every condition. The
// dispatch is threaded: each instruction ends by counting down the budget
// and jumping straight to the code of the next one through a table of
// label addresses in T3Op order; an instruction that ends the run returns
// its event. At the pace of one the same bodies execute one instruction,
// T3_NEXT returning where it would go on: the budget is one, counted at
// the start. There the flags are used in the state where they stand, only
// the pc goes back, and an instruction that prints or fails, before it has
// changed anything, hands itself to the interpreter at a budget of one
// (T3_DEFER), so that the single step calls nothing else and keeps all it
// needs in registers that need no saving. Given an operation (`Only`), the
// pace of one is that operation's body alone: the switch goes to its label
// and the compiler drops every other body, which makes the small function
// of each operation that the single step's table calls.
template <bool Trace, Pace Go, int Only = -1>
Event interpret(const T3Program& p, T3State& s, std::uint64_t budget, std::string* change) {
    constexpr bool one = Go == Pace::one;
    if constexpr (!Trace) change = nullptr;
    const T3Instruction* const code = p.code.data();
    std::int32_t* const reg = s.reg.data();
    std::int32_t* const mem = s.memory.data();
    const T3Instruction* in = code + s.pc;
    std::size_t next_pc = s.pc + 1;  // at the pace of one: where the instruction goes on
    // the flags: at the pace of one used where they stand in the state,
    // running kept in locals
    std::int32_t flag_result_ = one ? 0 : s.flag_result;
    bool flag_overflow_ = one ? false : s.flag_overflow;
#define T3_FLAG_RESULT (one ? s.flag_result : flag_result_)
#define T3_FLAG_OVERFLOW (one ? s.flag_overflow : flag_overflow_)
    // counts down to -1; a budget beyond any run's length is capped; one
    // instruction is counted before it starts
    const auto budget_steps = one ? 1 : static_cast<std::int64_t>(std::min<std::uint64_t>(budget, INT64_MAX));
    std::int64_t left = one ? 0 : budget_steps;
    const std::size_t out_from = s.output.size();

    // The table of label addresses in T3Op order; at the pace of one a
    // switch on the operation instead, which needs no label's address.
#define T3_PLAIN_FORM(NAME) &&NAME,
#define T3_REGISTER_FORM(NAME, IMM) &&NAME,
#define T3_IMMEDIATE_FORM(NAME, IMM) &&IMM,
#define T3_JUMP_FORM(NAME) &&jmp_##NAME,
    const void* const* labels = nullptr;
    if constexpr (!one) {
        static constexpr const void* table[] = {
            T3_MEMORY_OPERATIONS(T3_PLAIN_FORM) T3_ALU_OPERATIONS(T3_REGISTER_FORM)
            T3_ALU_OPERATIONS(T3_IMMEDIATE_FORM) T3_CONDITIONS(T3_JUMP_FORM) T3_OTHER_OPERATIONS(T3_PLAIN_FORM)};
        static_assert(std::size(table) == static_cast<std::size_t>(T3Op::past_end) + 1);
        labels = table;
    }
#undef T3_PLAIN_FORM
#undef T3_REGISTER_FORM
#undef T3_IMMEDIATE_FORM
#undef T3_JUMP_FORM

#define T3_LEAVE(EVENT)                                                                     \
    return leave(s,                                                                         \
                 T3Locals{static_cast<std::size_t>(in - code), T3_FLAG_RESULT, T3_FLAG_OVERFLOW, \
                          static_cast<std::uint64_t>(budget_steps - left)},                 \
                 change, EVENT)
#define T3_DEFER if constexpr (one) return interpret<false, Pace::runs>(p, s, 1, nullptr)
#define T3_FAIL(STATUS, MESSAGE)                                           \
    do {                                                                   \
        T3_DEFER;                                                          \
        fail(p, s, STATUS, static_cast<std::size_t>(in - code), MESSAGE); \
        T3_LEAVE(Event::error);                                            \
    } while (false)
#define T3_NEXT                                      \
    do {                                             \
        if constexpr (one) {                         \
            return leave_one(s, next_pc);              \
        } else {                                     \
            if (--left < 0) [[unlikely]] goto spent; \
            goto* labels[static_cast<int>(in->op)];  \
        }                                            \
    } while (false)
#define T3_SET(RD, V)                                        \
    do {                                                     \
        const std::int32_t v_ = (V);                         \
        reg[RD] = v_;                                        \
        if constexpr (Trace) trace_register(change, RD, v_); \
    } while (false)
#define T3_JUMP(TO)                                      \
    do {                                                \
        const auto to_ = (TO);                          \
        if constexpr (Trace) trace_jump(change, p, to_); \
        in = code + to_;                                \
        next_pc = static_cast<std::size_t>(to_);        \
    } while (false)
#define T3_FLAGS flags_of(T3_FLAG_RESULT, T3_FLAG_OVERFLOW)
// rD = the word at an address.
#define T3_LOAD(ADDRESS)                                                        \
    do {                                                                        \
        const std::int32_t a_ = (ADDRESS);                                      \
        if (!in_memory(a_)) T3_FAIL(status_bad_address, address_message(a_));   \
        ++s.stats.loads;                                                        \
        T3_SET(in->rd, mem[a_]);                                                \
        ++in;                                                                   \
        T3_NEXT;                                                                \
    } while (false)
// rD = rA op B, the flags from the result; a zero divisor fails.
#define T3_ALU_BODY(NAME, B)                                                    \
    {                                                                           \
        const std::int32_t b_ = (B);                                            \
        if constexpr (AluOp::NAME == AluOp::div)                                \
            if (b_ == 0) T3_FAIL(status_division_by_zero, "division by zero");  \
        T3_FLAG_RESULT = compute<AluOp::NAME>(reg[in->ra], b_, T3_FLAG_OVERFLOW);     \
        T3_SET(in->rd, T3_FLAG_RESULT);                                            \
        if constexpr (Trace) trace_flags(change, T3_FLAG_RESULT, T3_FLAG_OVERFLOW);   \
        ++in;                                                                   \
        T3_NEXT;                                                                \
    }
#define T3_ALU(NAME, IMM)                \
    NAME: T3_ALU_BODY(NAME, reg[in->rb]) \
    IMM: T3_ALU_BODY(NAME, in->value)
#define T3_JMP(NAME)                                               \
    jmp_##NAME:                                                    \
        if (condition_holds(Cond::NAME, T3_FLAGS)) {               \
            T3_JUMP(in->target);                                   \
        } else {                                                   \
            if constexpr (Trace) *change += "no jump ";            \
            ++in;                                                  \
        }                                                          \
        T3_NEXT;

#define T3_PLAIN_CASE(NAME) \
    case T3Op::NAME: goto NAME;
#define T3_REGISTER_CASE(NAME, IMM) \
    case T3Op::NAME: goto NAME;
#define T3_IMMEDIATE_CASE(NAME, IMM) \
    case T3Op::IMM: goto IMM;
#define T3_JUMP_CASE(NAME) \
    case T3Op::jmp_##NAME: goto jmp_##NAME;
    if constexpr (one) {
        switch (Only >= 0 ? static_cast<T3Op>(Only) : in->op) {
            T3_MEMORY_OPERATIONS(T3_PLAIN_CASE) T3_ALU_OPERATIONS(T3_REGISTER_CASE)
            T3_ALU_OPERATIONS(T3_IMMEDIATE_CASE) T3_CONDITIONS(T3_JUMP_CASE) T3_OTHER_OPERATIONS(T3_PLAIN_CASE)
        }
        __builtin_unreachable();  // a record holds one of them
    }
#undef T3_PLAIN_CASE
#undef T3_REGISTER_CASE
#undef T3_IMMEDIATE_CASE
#undef T3_JUMP_CASE
    T3_NEXT;

spent:
    __attribute__((unused));
    // A spent budget ends the run of steps, unless nothing ran yet and
    // control has gone past the last instruction.
    left = 0;
    if (budget != 0 || in->op != T3Op::past_end) T3_LEAVE(Event::none);
    goto past_end;

ld_imm:
    T3_SET(in->rd, in->value);
    ++in;
    T3_NEXT;
ld_mem:
    T3_LOAD(address(reg[in->ra], in->value));
ld_abs:
    T3_LOAD(in->value);
st: {
    const std::int32_t a = address(reg[in->ra], in->value);
    if (!in_memory(a)) T3_FAIL(status_bad_address, address_message(a));
    ++s.stats.stores;
    mem[a] = reg[in->rb];
    if constexpr (Trace) *change += format("[%d]=%d ", a, reg[in->rb]);
    ++in;
    T3_NEXT;
}
    T3_ALU_OPERATIONS(T3_ALU)
    T3_CONDITIONS(T3_JMP)
undefined_jump:
    if (condition_holds(in->cond, T3_FLAGS))
        T3_FAIL(status_undefined, format("jump to %s, which no line defines", p.label[in - code].c_str()));
    if constexpr (Trace) *change += "no jump ";
    ++in;
    T3_NEXT;
jal:
    ++s.stats.calls;
    T3_SET(in->rd, in->value);  // the index of the next instruction
    T3_JUMP(in->target);
    T3_NEXT;
undefined_call:
    T3_FAIL(status_undefined, format("call of %s, which no line defines", p.label[in - code].c_str()));
jr: {
    const std::int32_t to = reg[in->ra];
    if (to < 0 || static_cast<std::size_t>(to) >= p.instruction_count())
        T3_FAIL(status_bad_jump, format("jr %s: %d is no instruction's index (0 to %zu)",
                                        register_name(in->ra).c_str(), to, p.instruction_count() - 1));
    T3_JUMP(static_cast<std::size_t>(to));
    T3_NEXT;
}
print:
printch:
    T3_DEFER;
    if (in->op == T3Op::print)
        s.output += std::to_string(reg[in->ra]);
    else
        s.output += static_cast<char>(static_cast<std::uint8_t>(reg[in->ra] & 0xFF));
    if constexpr (Trace) *change += "out " + quoted(s.output.substr(out_from)) + ' ';
    ++in;
    T3_LEAVE(Event::output);
stop:
    if constexpr (Trace) *change += "stop ";
    s.end = Event::stop;
    s.status = status_stopped;
    T3_LEAVE(Event::stop);
past_end:
    if (budget != 0) ++left;  // nothing was executed
    T3_FAIL(status_bad_jump, "the program runs past its last instruction without a stop");
#undef T3_FLAG_RESULT
#undef T3_FLAG_OVERFLOW
#undef T3_LEAVE
#undef T3_FAIL
#undef T3_DEFER
#undef T3_NEXT
#undef T3_SET
#undef T3_JUMP
#undef T3_FLAGS
#undef T3_LOAD
#undef T3_ALU_BODY
#undef T3_ALU
#undef T3_JMP
}

}  // namespace

#undef T3_MEMORY_OPERATIONS
#undef T3_OTHER_OPERATIONS
#undef T3_ALU_OPERATIONS
#undef T3_CONDITIONS

template <bool Trace>
Event T3Machine::execute(const T3Program& p, T3State& s, std::uint64_t budget, std::string* change) {
    return interpret<Trace, Pace::runs>(p, s, budget, change);
}

template Event T3Machine::execute<true>(const T3Program&, T3State&, std::uint64_t, std::string*);
template Event T3Machine::execute<false>(const T3Program&, T3State&, std::uint64_t, std::string*);

namespace {

// The single step of one operation: its body alone, at the pace of one.
template <int Op>
Event step_op(const T3Program& p, T3State& s) {
    return interpret<false, Pace::one, Op>(p, s, 1, nullptr);
}

using StepOp = T3Machine::StepOne;

template <std::size_t... Op>
constexpr std::array<StepOp, sizeof...(Op)> step_ops(std::index_sequence<Op...>) {
    return {&step_op<static_cast<int>(Op)>...};
}

// Per operation, in T3Op order: its single step.
constexpr std::array<StepOp, static_cast<std::size_t>(T3Op::past_end) + 1> step_table =
    step_ops(std::make_index_sequence<static_cast<std::size_t>(T3Op::past_end) + 1>());

}  // namespace

T3Machine::StepOne T3Machine::step_entry(const T3Program& p, std::size_t pc) {
    return step_table[static_cast<std::size_t>(p.code[pc].op)];
}

Event T3Machine::step_one(const T3Program& p, T3State& s) {
    return step_table[static_cast<std::size_t>(p.code[s.pc].op)](p, s);
}

void T3Machine::fail_step_limit(const T3Program& p, T3State& s) {
    fail(p, s, status_step_limit, s.pc,
         format("step limit reached: %llu instructions executed without a stop",
                static_cast<unsigned long long>(s.steps)));
}

void T3Machine::Tracer::write(std::FILE* trace, const T3Program& p, std::size_t at, const std::string& change) {
    const int note = at < p.note.size() ? p.note[at] : 0;
    if (note != 0 && note != last_note) {
        const SourceNote& n = p.notes[static_cast<std::size_t>(note)];
        std::fprintf(trace, "        ;; %sline %d%s%s\n", n.kind == SourceNote::Kind::after ? "after " : "", n.line,
                     n.text.empty() ? "" : ": ", n.text.c_str());
    }
    last_note = note;
    std::fprintf(trace, "%6d  %-24s %s\n", p.code[at].line, p.text[at].c_str(), change.c_str());
}

Event step_t3(const T3Program& program, T3State& state, std::uint64_t step_limit, std::string* change) {
    if (change) return advance<T3Machine, true>(program, state, step_limit, 1, change);
    return step_machine<T3Machine>(program, state, step_limit);
}

void run_t3(const T3Program& program, T3State& state, const RunOptions& options, RunResult& result) {
    run_loop<T3Machine>(program, state, options, result);
}

RunResult run_t3_text(std::string_view text, std::string_view name, const RunOptions& options) {
    RunResult result;
    T3Program program;
    if (!load_t3(text, name, program, result)) return result;
    T3State state;
    run_t3(program, state, options, result);
    return result;
}

}  // namespace machines
