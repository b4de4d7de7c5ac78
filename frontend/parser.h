// The recursive-descent parser. One pass over the tokens emits the whole
// program as icode into the code buffer, stamping each instruction with the
// line the lexer is on. Each parse procedure returns true when its
// construct was present and parsed, false when the current token cannot
// begin it (then nothing was consumed or emitted). Each procedure is a
// template on whether an observer watches (`W`), chosen once by parse();
// its template head stands above its grammar comment, which stays the line
// just above its definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/observer.h"
#include "frontend/lexer.h"
#include "frontend/symbols.h"
#include "icode/code.h"

namespace compiler {

// Decimal value of a digit string, wrapping modulo 2^32.
std::uint32_t decimal_value(const char* digits);

// A data address or literal as a 16-bit operand: its low 16 bits.
int data_operand(std::int32_t addr);

// The frame of one function definition as parsed: its symbol, its number
// of parameters, the position of its Func and the line of its name, and
// every parameter and local with its frame offset.
struct LocalRecord {
    Name name;
    int offset;
};
struct FrameRecord {
    int symbol;
    int parameters;
    int position;
    int line;
    std::vector<LocalRecord> locals;
};

// An Index instruction and the global array symbol it indexes.
struct IndexSite {
    int position;
    int symbol;
};

// A printed string as written, and the line it starts on.
struct StringSite {
    int line;
    std::string text;
};

// What a parse can leave for a viewer besides the code.
struct ParseFacts {
    std::vector<FrameRecord> frames;  // in code order
    std::vector<IndexSite> indexes;
    std::vector<StringSite> strings;
};

// Tells the observer that a parse procedure is entered and, on its way
// out, that it is left; a procedure that an error ends is not left. Each
// procedure is compiled twice: watched (`Watched` true, the observer known
// to be there) and unwatched, where the scope is nothing at all, so that an
// unwatched parse tests nothing and keeps its tail calls and inlining. The
// reports are cold calls, so the watched copy is laid out as cold code and
// takes none of the inlining that the unwatched copy needs; the helpers
// that a procedure calls once are forced inline into both copies.
template <bool Watched>
class RuleScope {
public:
    [[gnu::always_inline]] RuleScope(base::CompileObserver* observer, const char* rule)
        : observer_(observer), rule_(rule) {
        if constexpr (Watched) tell_enter(observer_, rule_);
    }
    [[gnu::always_inline]] ~RuleScope() {
        if constexpr (Watched) tell_leave(observer_, rule_);
    }
    RuleScope(const RuleScope&) = delete;
    RuleScope& operator=(const RuleScope&) = delete;

private:
    [[gnu::cold, gnu::noinline]] static void tell_enter(base::CompileObserver* observer, const char* rule) {
        observer->enter(rule);
    }
    [[gnu::cold, gnu::noinline]] static void tell_leave(base::CompileObserver* observer, const char* rule) {
        if (std::uncaught_exceptions() == 0) observer->leave(rule);
    }

    base::CompileObserver* observer_;
    const char* rule_;
};

// What waits while an expression is parsed: an infix operator for the end
// of its right operand, a prefix operator for its primary, an open
// parenthesis for its ")".
enum class PendingKind : std::uint8_t { infix, prefix, group };
struct PendingOperator {
    PendingKind kind;
    Opcode op;           // emitted when it is taken off; Stop for a parenthesis
    std::uint8_t level;  // of an infix operator: 1 (loosest) to 5
};

class Parser {
public:
    Parser(Lexer& lexer, Symbols& symbols, CodeBuffer& code) : lexer_(lexer), symbols_(symbols), code_(code) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // When given, each function definition leaves its frame there, and
    // each array index and printed string its site.
    void record_facts(ParseFacts* facts) { facts_ = facts; }

    // Who is told each parse procedure entered and left; nullptr for nobody.
    void set_observer(base::CompileObserver* observer) { observer_ = observer; }

    // Next free global data address, from 1.
    std::uint32_t data_top() const { return data_top_; }

    // The whole program, watched when an observer is set: parse_program.
    bool parse() { return observer_ != nullptr ? parse_program<true>() : parse_program<false>(); }

    // Program, declarations and functions.
    template <bool W> bool parse_program();
    template <bool W> bool parse_declaration();
    template <bool W> void parse_function_definition();
    template <bool W> int parse_parameters();
    template <bool W> bool parse_variable_declaration();
    template <bool W> bool parse_block();
    [[gnu::always_inline]] void finish_function();

    // Statements.
    template <bool W> bool parse_statement_list();
    template <bool W> bool parse_body();
    template <bool W> bool parse_statement();
    template <bool W> bool parse_return();
    template <bool W> bool parse_print_item();
    void emit_string();
    template <bool W> bool parse_assignment_or_call();

    // Expressions.
    template <bool W> bool parse_expression();
    template <bool W> void parse_operand(std::size_t base);
    [[gnu::always_inline]] void close_operand(std::size_t base);
    template <bool W> void parse_reference();
    template <bool W> bool parse_primary();
    template <bool W> bool parse_name_suffix();
    template <bool W> bool parse_address_of();
    template <bool W> int parse_arguments(const char* name);
    void emit_variable_address(const char* name);
    void emit_variable_value(const char* name);

private:
    // Emits into the code buffer, stamped with the lexer's code line.
    int emit_op(Opcode op) {
        code_.set_line(lexer_.code_line());
        return code_.emit_op(op);
    }
    int emit_op1(Opcode op, int v) {
        code_.set_line(lexer_.code_line());
        return code_.emit_op1(op, v);
    }
    int emit_op2(Opcode op, int v, int w) {
        code_.set_line(lexer_.code_line());
        return code_.emit_op2(op, v, w);
    }

    // Ends the compile with "syntax" when a required construct was absent.
    void check_syntax(bool present) const {
        if (!present) lexer_.fail("syntax");
    }

    void expect_open_paren();
    template <bool W> int parse_condition();
    template <bool W> bool parse_if();
    template <bool W> bool parse_while();
    template <bool W> bool parse_print();
    template <bool W> bool parse_assigned_value();
    template <bool W> bool parse_pointer_assignment();
    template <bool W> bool parse_variable_list_tail();
    bool body_jumps_to_end() const;
    void record_frame(int symbol, int parameters);
    bool pending_above(std::size_t base, PendingKind kind) const;
    [[gnu::always_inline]] void emit_pending(std::size_t base, int level);
    template <bool W> void emit_element_address();
    void emit_index(int array);
    int recorded_array() const;
    void emit_variable(const char* name, Opcode local_op, Opcode global_op);

    Lexer& lexer_;
    Symbols& symbols_;
    CodeBuffer& code_;
    ParseFacts* facts_ = nullptr;
    base::CompileObserver* observer_ = nullptr;
    std::uint32_t data_top_ = 1;
    std::vector<PendingOperator> pending_;  // of the expressions being parsed, innermost last
    Name saved_name_{};      // the identifier just consumed
    int function_start_ = 0;  // position of the current function's Func
    int name_start_ = 0;      // the position of the declaration's name
};

}  // namespace compiler
