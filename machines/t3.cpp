// Loader and interpreter of the target machine's assembly text.
//
// The loader walks the text line by line through its parts: ".s", the name
// declarations, ".a 0", ".c ", the code lines and ".e ". Code lines are
// instructions (they begin with a blank), comments (first word starts with
// ";;"), labels (":name" in column 1) and empty lines. The lines the code
// generator writes when it cannot translate the program stand in column 1;
// they and every other line it cannot read stop the load with a message
// naming the line.
//
// The interpreter keeps 32 registers (register 0 reads 0 and drops writes),
// the flags and the memory, and executes the decoded instructions with one
// switch. A template parameter leaves the trace code out of ordinary runs.
#include "machines/t3.h"

#include <array>
#include <unordered_map>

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

struct NamedNumber {
    const char* name;
    int number;
};
constexpr std::array<NamedNumber, 5> register_names{
    {{"rz", 0}, {"retv", 28}, {"bp", 29}, {"rads", 30}, {"sp", 31}}};
constexpr std::array<NamedNumber, 2> trap_names{{{"print", 1}, {"printch", 2}}};

// A name the header may declare: a register or a trap.
const NamedNumber* find_name(std::string_view s) {
    for (const auto& n : register_names)
        if (s == n.name) return &n;
    for (const auto& n : trap_names)
        if (s == n.name) return &n;
    return nullptr;
}

bool parse_register(std::string_view s, std::uint8_t& r) {
    for (const auto& n : register_names)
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

// The lines the code generator writes into the file instead of code.
constexpr std::array<const char*, 3> compiler_diagnostics{
    {"zstack underflow", "ztack overflow", "ERR: unknown opcode"}};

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
    if (parse_alu(m, in.alu)) {
        in.op = T3Op::alu;
        if (n == 3 && parse_register(w[1], in.rd) && parse_register(w[2], in.ra)) {
            if (parse_register(w[3], in.rb)) return "";
            if (parse_prefixed(w[3], '#', in.value)) {
                in.imm = true;
                return "";
            }
        }
        return format("expected %.*s rD rA rB or %.*s rD rA #value", static_cast<int>(m.size()),
                      m.data(), static_cast<int>(m.size()), m.data());
    }
    if (m == "jmp") {
        in.op = T3Op::jmp;
        if (n == 2 && parse_condition(w[1], in.cond)) return "";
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

}  // namespace

std::string register_name(int r) {
    for (const auto& n : register_names)
        if (n.number == r) return n.name;
    return format("r%d", r);
}

bool load_t3(std::string_view text, std::string_view name, T3Program& program, RunResult& result) {
    program = T3Program{};
    const std::string file(name);
    auto fail = [&](int line, const std::string& message) {
        result.status = status_bad_line;
        result.error = format("%s:%d: %s", file.c_str(), line, message.c_str());
        return false;
    };

    enum class Part { start, names, data, code, end } part = Part::start;
    struct Place {
        int index;  // instruction index the label stands before
        int line;
    };
    std::unordered_map<std::string, Place> labels;

    int line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;
        while (!line.empty() && (is_blank(line.back()) || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        const std::vector<std::string_view> words = split_words(line);
        const bool indented = is_blank(line[0]);
        const bool comment = words[0].substr(0, 2) == ";;";

        if (part == Part::end) return fail(line_no, "text after the closing .e line");
        if (part == Part::start) {
            if (line != ".s") return fail(line_no, "expected the header line .s");
            part = Part::names;
            continue;
        }
        if (comment) continue;
        if (part == Part::names) {
            if (words.size() == 2 && words[0] == ".a") {
                if (words[1] != "0") return fail(line_no, "expected .a 0");
                part = Part::data;
                continue;
            }
            if (!indented || words.size() != 2)
                return fail(line_no, "expected a name and its number, or .a 0");
            std::int32_t number = 0;
            if (!parse_number(words[1], number)) return fail(line_no, "expected a name and its number");
            const NamedNumber* known = find_name(words[0]);
            if (!known) return fail(line_no, "unknown name in the header");
            if (known->number != number)
                return fail(line_no, format("%s is %d on this machine", known->name, known->number));
            continue;
        }
        if (part == Part::data) {
            if (line != ".c") return fail(line_no, "expected .c");
            part = Part::code;
            continue;
        }
        // the code part
        if (line == ".e") {
            part = Part::end;
            program.end_line = line_no;
            continue;
        }
        if (line[0] == ':') {
            std::string label(line.substr(1));
            if (label.empty() || words.size() != 1)
                return fail(line_no, "a label line is a colon and one name");
            auto [it, fresh] =
                labels.emplace(label, Place{static_cast<int>(program.code.size()), line_no});
            if (!fresh)
                return fail(line_no, format("label %s is defined twice (first on line %d)",
                                            label.c_str(), it->second.line));
            continue;
        }
        if (!indented) {
            for (const char* d : compiler_diagnostics)
                if (line == d)
                    return fail(line_no, format("%s: the compiler could not translate the program", d));
            return fail(line_no, "cannot read this line");
        }
        std::vector<std::string_view> ins = words;
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (ins[i].substr(0, 2) == ";;") {
                ins.resize(i);
                break;
            }
        T3Instruction in;
        in.line = line_no;
        std::string problem = decode(ins, in);
        if (!problem.empty()) return fail(line_no, "cannot read this line: " + problem);
        program.code.push_back(in);
        program.text.push_back(join(ins));
        program.label.emplace_back(in.op == T3Op::jmp || in.op == T3Op::jal ? ins[2] : "");
    }
    if (part != Part::end)
        return fail(line_no == 0 ? 1 : line_no, part == Part::start
                                                    ? "the text is empty, expected the header line .s"
                                                    : "the text ends without its closing .e line");
    for (std::size_t i = 0; i < program.code.size(); ++i) {
        if (program.label[i].empty()) continue;
        auto it = labels.find(program.label[i]);
        if (it != labels.end()) program.code[i].target = it->second.index;
    }
    return true;
}

namespace {

std::string flags_text(const Flags& f) {
    std::string s = "flags=";
    s += f.z ? 'Z' : '-';
    s += f.n ? 'N' : '-';
    s += f.v ? 'V' : '-';
    return s;
}

template <bool Trace>
void execute(const T3Program& p, std::string_view name, const RunOptions& options, RunResult& r) {
    std::vector<std::int32_t> memory(MEMORY_WORDS, 0);
    std::int32_t reg[32] = {};
    Flags flags;
    Output out(options.out, r.output);
    out.keep_echo = Trace;
    const std::string file(name);
    const std::size_t count = p.code.size();
    const std::uint64_t limit = options.step_limit;
    std::uint64_t steps = 0;
    std::size_t pc = 0;
    std::string change;  // trace: what the instruction changed

    auto fail = [&](int status, int line, const std::string& message) {
        r.status = status;
        r.error = format("%s:%d: %s", file.c_str(), line, message.c_str());
    };
    auto set = [&](std::uint8_t rd, std::int32_t v) {
        if (rd != 0) {
            reg[rd] = v;
            if constexpr (Trace) change += format("%s=%d ", register_name(rd).c_str(), v);
        }
    };
    auto address = [&](std::int32_t base, std::int32_t disp, std::int32_t& a) {
        a = wrap(std::int64_t{base} + disp);
        return a >= 0 && a < MEMORY_WORDS;
    };
    auto line_of = [&](std::int64_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < count
                   ? p.code[static_cast<std::size_t>(index)].line
                   : p.end_line;
    };

    for (;;) {
        if (pc >= count) {
            fail(status_bad_jump, count ? p.code[count - 1].line : p.end_line,
                 "the program runs past its last instruction without a stop");
            break;
        }
        const T3Instruction& in = p.code[pc];
        if (limit != 0 && steps == limit) {
            fail(status_step_limit, in.line,
                 format("step limit reached: %llu instructions executed without a stop",
                        static_cast<unsigned long long>(steps)));
            break;
        }
        ++steps;
        if constexpr (Trace) change.clear();
        std::size_t next = pc + 1;
        bool stopped = false;
        switch (in.op) {
        case T3Op::ld_imm: set(in.rd, in.value); break;
        case T3Op::ld_mem:
        case T3Op::ld_abs: {
            std::int32_t a = 0;
            if (!address(in.op == T3Op::ld_mem ? reg[in.ra] : 0, in.value, a)) {
                fail(status_bad_address, in.line,
                     format("address %d is outside memory (0 to %d)", a, MEMORY_WORDS - 1));
                goto done;
            }
            ++r.stats.loads;
            set(in.rd, memory[static_cast<std::size_t>(a)]);
            break;
        }
        case T3Op::st: {
            std::int32_t a = 0;
            if (!address(reg[in.ra], in.value, a)) {
                fail(status_bad_address, in.line,
                     format("address %d is outside memory (0 to %d)", a, MEMORY_WORDS - 1));
                goto done;
            }
            ++r.stats.stores;
            memory[static_cast<std::size_t>(a)] = reg[in.rb];
            if constexpr (Trace) change += format("[%d]=%d ", a, reg[in.rb]);
            break;
        }
        case T3Op::alu: {
            std::int32_t b = in.imm ? in.value : reg[in.rb];
            if (in.alu == AluOp::div && b == 0) {
                fail(status_division_by_zero, in.line, "division by zero");
                goto done;
            }
            set(in.rd, alu(in.alu, reg[in.ra], b, flags));
            if constexpr (Trace) change += flags_text(flags) + ' ';
            break;
        }
        case T3Op::jmp:
            if (condition_holds(in.cond, flags)) {
                if (in.target < 0) {
                    fail(status_undefined, in.line,
                         format("jump to %s, which no line defines", p.label[pc].c_str()));
                    goto done;
                }
                next = static_cast<std::size_t>(in.target);
                if constexpr (Trace) change += format("-> line %d ", line_of(in.target));
            } else if constexpr (Trace) {
                change += "no jump ";
            }
            break;
        case T3Op::jal:
            if (in.target < 0) {
                fail(status_undefined, in.line,
                     format("call of %s, which no line defines", p.label[pc].c_str()));
                goto done;
            }
            ++r.stats.calls;
            set(in.rd, static_cast<std::int32_t>(pc + 1));
            next = static_cast<std::size_t>(in.target);
            if constexpr (Trace) change += format("-> line %d ", line_of(in.target));
            break;
        case T3Op::jr: {
            std::int32_t to = reg[in.ra];
            if (to < 0 || static_cast<std::size_t>(to) >= count) {
                fail(status_bad_jump, in.line,
                     format("jr %s: %d is no instruction's index (0 to %zu)",
                            register_name(in.ra).c_str(), to, count - 1));
                goto done;
            }
            next = static_cast<std::size_t>(to);
            if constexpr (Trace) change += format("-> line %d ", line_of(to));
            break;
        }
        case T3Op::print:
            out.echo.clear();
            out.number(reg[in.ra]);
            if constexpr (Trace) change += "out " + quoted(out.echo) + ' ';
            break;
        case T3Op::printch:
            out.echo.clear();
            out.character(static_cast<std::uint8_t>(reg[in.ra] & 0xFF));
            if constexpr (Trace) change += "out " + quoted(out.echo) + ' ';
            break;
        case T3Op::stop:
            stopped = true;
            if constexpr (Trace) change += "stop ";
            break;
        }
        if constexpr (Trace) {
            if (!change.empty()) change.pop_back();
            out.flush();
            std::fprintf(options.trace, "%6d  %-24s %s\n", in.line, p.text[pc].c_str(), change.c_str());
        }
        if (stopped) {
            r.status = status_stopped;
            break;
        }
        pc = next;
    }
done:
    r.stats.instructions = steps;
    out.flush();
}

}  // namespace

void run_t3(const T3Program& program, std::string_view name, const RunOptions& options,
            RunResult& result) {
    result.status = status_stopped;
    result.error.clear();
    result.stats = Stats{};
    if (options.trace)
        execute<true>(program, name, options, result);
    else
        execute<false>(program, name, options, result);
}

RunResult run_t3_text(std::string_view text, std::string_view name, const RunOptions& options) {
    RunResult result;
    T3Program program;
    if (load_t3(text, name, program, result)) run_t3(program, name, options, result);
    return result;
}

}  // namespace machines
