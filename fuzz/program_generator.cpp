// The program generator: a recursive descent over the grammar that takes
// each choice from the next input byte (0 once the bytes run out, which
// always picks the shortest form, so every input ends in a finished text).
//
// Names by role, so that no two roles meet: g<n> global scalars, a<n>
// global arrays, f<n> functions (f0 is main), u<n> functions that are only
// called, p<n> parameters, v<n> other locals. A text budget keeps the
// program below 10000 bytes: past the soft limit no new statement or
// operand is started and the open constructs are closed.
#include "fuzz/program_generator.h"

#include <vector>

namespace fuzz {

namespace {

constexpr std::size_t soft_limit = 8800;  // no new construct past this
constexpr int max_functions = 12;

struct Function {
    std::string name;
    int params = 0;
};

class Generator {
public:
    Generator(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::string run() {
        declare_globals();
        declare_functions();
        for (std::size_t i = 0; i < functions_.size() && !full(); ++i) define_function(i);
        // Now and then a second definition with the same parameter count.
        if (pick(4) == 0 && !full()) define_function(pick(static_cast<int>(functions_.size())));
        return text_;
    }

private:
    int byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A choice of 0 .. n - 1.
    int pick(int n) { return n <= 1 ? 0 : byte() % n; }
    bool full() const { return text_.size() > soft_limit; }

    void put(const std::string& s) { text_ += s; }
    // A separator between tokens: mostly a blank, sometimes a line end, a
    // carriage return and line feed, a tab, a comment, or nothing.
    void gap() {
        switch (pick(16)) {
            case 0: put("\n"); break;
            case 1: put("\r\n"); break;
            case 2: put("\t"); break;
            case 3: put(" // note\n"); break;
            case 4: put(""); break;
            default: put(" "); break;
        }
    }

    void declare_globals() {
        scalars_ = pick(9);
        arrays_.clear();
        int array_count = pick(5);
        for (int i = 0; i < array_count; ++i) arrays_.push_back(pick(21));
        // One declaration list per kind, sometimes split into single ones.
        bool split = pick(2) == 0;
        for (int i = 0; i < scalars_; ++i) {
            put("g" + std::to_string(i));
            put(split || i + 1 == scalars_ ? ";" : ",");
            gap();
        }
        for (std::size_t i = 0; i < arrays_.size(); ++i) {
            put("a" + std::to_string(i) + "[" + std::to_string(arrays_[i]) + "]");
            put(split || i + 1 == arrays_.size() ? ";" : ",");
            gap();
        }
    }

    void declare_functions() {
        functions_.push_back({"f0", 0});  // main
        int count = pick(max_functions);
        for (int i = 1; i <= count; ++i) {
            // Mostly few parameters; sometimes many, for long argument lists.
            int params = pick(8) == 0 ? 8 + pick(40) : pick(5);
            functions_.push_back({"f" + std::to_string(i), params});
        }
        int undefined = pick(3);
        for (int i = 0; i < undefined; ++i) called_only_.push_back({"u" + std::to_string(i), pick(4)});
    }

    const Function& callee() {
        int defined = static_cast<int>(functions_.size());
        int n = defined + static_cast<int>(called_only_.size());
        int k = pick(n);
        return k < defined ? functions_[k] : called_only_[k - defined];
    }

    void define_function(std::size_t index) {
        const Function& f = functions_[index];
        params_ = f.params;
        put(index == 0 ? "main" : f.name);
        put("(");
        for (int i = 0; i < f.params; ++i) {
            put("p" + std::to_string(i));
            // Commas are optional between parameters.
            if (i + 1 < f.params) put(pick(5) == 0 ? " " : ",");
        }
        put(")");
        gap();
        put("{");
        gap();
        statements(0);
        put("}");
        gap();
    }

    void statements(int depth) {
        int count = pick(8);
        for (int i = 0; i < count && !full(); ++i) statement(depth);
    }

    void body(int depth) {
        if (pick(2) == 0) {
            put("{");
            gap();
            statements(depth + 1);
            put("}");
        } else {
            statement(depth + 1);
        }
        gap();
    }

    // A plain variable: a parameter, a local, or a global scalar.
    std::string variable() {
        int choice = pick(3);
        if (choice == 0 && params_ > 0) return "p" + std::to_string(pick(params_));
        if (choice == 1 && scalars_ > 0) return "g" + std::to_string(pick(scalars_));
        return "v" + std::to_string(pick(12));
    }

    void statement(int depth) {
        if (full() || depth > 40) {
            put(";");
            return;
        }
        switch (pick(12)) {
            case 0: put(";"); break;
            case 1:
                put("if(");
                expression(0);
                put(")");
                body(depth);
                if (pick(2) == 0) {
                    put("else ");
                    gap();
                    body(depth);
                }
                break;
            case 2:
                put("while(");
                expression(0);
                put(")");
                body(depth);
                break;
            case 3:
                if (pick(2) == 0) {
                    put("return;");
                } else {
                    put("return ");
                    expression(0);
                    put(";");
                }
                break;
            case 4: print_statement(); break;
            case 5:
                if (!arrays_.empty()) {
                    put("a" + std::to_string(pick(static_cast<int>(arrays_.size()))) + "[");
                    expression(0);
                    put("]=");
                    expression(0);
                    put(";");
                    break;
                }
                [[fallthrough]];
            case 6:
                put("*" + variable() + "=");
                expression(0);
                put(";");
                break;
            case 7: {
                const Function& f = callee();
                put(f.name == "f0" ? "main" : f.name);
                arguments(f.params, 0);
                put(";");
                break;
            }
            default:
                put(variable() + "=");
                expression(0);
                put(";");
                break;
        }
        gap();
    }

    void print_statement() {
        put("print(");
        int items = pick(4);
        for (int i = 0; i < items; ++i) {
            if (i > 0) put(",");
            if (pick(2) == 0) {
                string_literal();
            } else {
                expression(0);
            }
        }
        put(");");
    }

    // A non-empty string without a quote and without byte 255; with the
    // two-character escape of a line end, raw line ends and bytes above 127.
    void string_literal() {
        put("\"");
        int length = 1 + pick(12);
        for (int i = 0; i < length; ++i) {
            int c = byte();
            if (c == '"' || c == 255 || c == 0) c = 'x';
            if (c % 7 == 0) {
                put("\\n");
            } else {
                text_ += static_cast<char>(c);
            }
        }
        put("\"");
    }

    // Commas between arguments are optional, but a blank only separates two
    // arguments when the second cannot continue the first as an operand of
    // an infix operator or as a call: not before "-", "*" or "(".
    void arguments(int count, int depth) {
        put("(");
        for (int i = 0; i < count; ++i) {
            std::size_t separator = text_.size();
            if (i > 0) put(pick(6) == 0 ? " " : ",");
            expression(depth + 1);
            if (i > 0 && text_[separator] == ' ') {
                char next = text_[separator + 1];
                if (next == '-' || next == '*' || next == '(') text_[separator] = ',';
            }
        }
        put(")");
    }

    void number() {
        switch (pick(6)) {
            case 0: put("0"); break;
            case 1: put(std::to_string(65536 + pick(256) * 7919)); break;  // past 16 bits
            case 2: put("4294967297"); break;                              // past 32 bits
            default: put(std::to_string(pick(256))); break;
        }
    }

    // A primary: what a prefix operator may stand before.
    void primary(int depth) {
        if (full() || depth > 60) {
            number();
            return;
        }
        switch (pick(7)) {
            case 0: number(); break;
            case 1: put(variable()); break;
            case 2:
                put("(");
                expression(depth + 1);
                put(")");
                break;
            case 3:
                if (!arrays_.empty()) {
                    put("a" + std::to_string(pick(static_cast<int>(arrays_.size()))) + "[");
                    expression(depth + 1);
                    put("]");
                    break;
                }
                [[fallthrough]];
            case 4: {
                const Function& f = callee();
                put(f.name == "f0" ? "main" : f.name);
                arguments(f.params, depth);
                break;
            }
            default: put(variable()); break;
        }
    }

    void unary(int depth) {
        switch (pick(8)) {
            case 0: put("-"); primary(depth); break;
            case 1: put("!"); primary(depth); break;
            case 2: put("*"); primary(depth); break;
            case 3:
                put("&");
                if (!arrays_.empty() && pick(2) == 0) {
                    put("a" + std::to_string(pick(static_cast<int>(arrays_.size()))) + "[");
                    expression(depth + 1);
                    put("]");
                } else {
                    put(variable());
                }
                break;
            default: primary(depth); break;
        }
    }

    void expression(int depth) {
        static const char* const operators[] = {"+", "-", "*", "/", "<", "<=", "==",
                                                "!=", ">=", ">", "&&", "||"};
        unary(depth);
        // A chain of operators; each right operand may open a deeper
        // parenthesis, which keeps the left values in registers.
        int length = pick(4);
        for (int i = 0; i < length && !full(); ++i) {
            put(operators[pick(12)]);
            if (pick(3) == 0 && depth < 60) {
                put("(");
                expression(depth + 1);
                put(")");
            } else {
                unary(depth + 1);
            }
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string text_;
    int scalars_ = 0;
    std::vector<int> arrays_;
    std::vector<Function> functions_;
    std::vector<Function> called_only_;
    int params_ = 0;
};

}  // namespace

std::string generate_program(const std::uint8_t* data, std::size_t size) {
    return Generator(data, size).run();
}

}  // namespace fuzz
