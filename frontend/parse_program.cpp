// Top of the parser: the start-up code, then top-level declarations. A
// top-level name followed by "(" defines a function; any other declares
// global scalars and arrays, which take data addresses in order.
#include <cstring>
#include <utility>

#include "frontend/parser.h"

namespace compiler {

// A local's frame index k becomes its offset N - k + 1 below the frame
// pointer, N being the frame's size.
void Parser::record_frame(int symbol, int parameters) {
    if (facts_ == nullptr) return;
    FrameRecord frame{symbol, parameters, function_start_, lexer_.source().line_of(name_start_), {}};
    int size = symbols_.local_count();
    for (int k = 1; k <= size; ++k)
        frame.locals.push_back(LocalRecord{symbols_.get(local_base + k).name, size - k + 1});
    facts_->frames.push_back(std::move(frame));
}

std::uint32_t decimal_value(const char* digits) {
    std::uint32_t value = 0;
    for (const char* d = digits; *d >= '0' && *d <= '9'; ++d)
        value = value * 10u + static_cast<std::uint32_t>(*d - '0');
    return value;
}

int data_operand(std::int32_t addr) {
    return static_cast<int>(static_cast<std::uint32_t>(addr) & 0xFFFFu);
}

template <bool W>
// program = { declaration } tkEOF
bool Parser::parse_program() {
    const RuleScope<W> scope(observer_, __func__);
    symbols_.declare_global("main", SymbolKind::function, 0, 0);
    emit_op1(Call, 1);
    emit_op(Stop);
    lexer_.next_token();
    while (parse_declaration<W>()) {
    }
    return lexer_.kind() == tkEOF;
}

template <bool W>
// declaration = tkIDENTIFIER ( function-rest | variable-rest )
bool Parser::parse_declaration() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() != tkIDENTIFIER) return false;
    cut_name(lexer_.text(), saved_name_);
    name_start_ = lexer_.token_start();
    lexer_.next_token();
    if (lexer_.kind() == tkLPAREN) parse_function_definition<W>();
    else check_syntax(parse_variable_declaration<W>());
    return true;
}

template <bool W>
// function-rest = tkLPAREN parameters tkRPAREN block
void Parser::parse_function_definition() {
    const RuleScope<W> scope(observer_, __func__);
    lexer_.next_token();
    int n = parse_parameters<W>();
    int s = symbols_.function_symbol(saved_name_.data(), n);
    symbols_.set_addr(s, code_.top());
    function_start_ = emit_op2(Func, n, 0);
    int p = code_.top() - 2;
    lexer_.expect(tkRPAREN, "missing tkRPAREN");
    lexer_.next_token();
    check_syntax(parse_block<W>());
    code_.patch(p, symbols_.local_count() - n, base::PatchReason::frame);
    record_frame(s, n);
    finish_function();
}

template <bool W>
// parameters = { tkIDENTIFIER [ tkCOMMA ] }
int Parser::parse_parameters() {
    const RuleScope<W> scope(observer_, __func__);
    int n = 0;
    while (lexer_.kind() == tkIDENTIFIER) {
        bool found = false;
        symbols_.find_or_add_local(lexer_.text(), found);
        if (found) lexer_.fail("duplicate formal parameters");
        lexer_.next_token();
        ++n;
        if (lexer_.kind() == tkCOMMA) lexer_.next_token();
    }
    return n;
}

template <bool W>
// The rest of a variable list.
// list-tail = tkCOMMA tkIDENTIFIER variable-rest | tkSEMICOLON
bool Parser::parse_variable_list_tail() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkCOMMA) {
        lexer_.next_token();
        lexer_.expect(tkIDENTIFIER, "missing tkIDENTIFIER");
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        check_syntax(parse_variable_declaration<W>());
        return true;
    }
    if (lexer_.kind() == tkSEMICOLON) {
        lexer_.next_token();
        return true;
    }
    return false;
}

template <bool W>
// variable-rest = [ tkLBRACKET tkNUMBER tkRBRACKET ] list-tail
bool Parser::parse_variable_declaration() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkLBRACKET) {
        lexer_.next_token();
        lexer_.expect(tkNUMBER, "missing tkNUMBER");
        std::uint32_t size = decimal_value(lexer_.text());
        lexer_.next_token();
        lexer_.expect(tkRBRACKET, "missing tkRBRACKET");
        symbols_.declare_global(saved_name_.data(), SymbolKind::array, static_cast<std::int32_t>(data_top_),
                       static_cast<std::int32_t>(size));
        data_top_ += size;
        lexer_.next_token();
        check_syntax(parse_variable_list_tail<W>());
        return true;
    }
    symbols_.declare_global(saved_name_.data(), SymbolKind::scalar, static_cast<std::int32_t>(data_top_), 1);
    data_top_ += 1;
    return parse_variable_list_tail<W>();
}

template <bool W>
// block = tkLBRACE statement-list tkRBRACE
bool Parser::parse_block() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() != tkLBRACE) return false;
    lexer_.next_token();
    parse_statement_list<W>();
    lexer_.expect(tkRBRACE, "missing tkRBRACE");
    lexer_.next_token();
    return true;
}

// True when a jump of the current function targets the end of its code.
bool Parser::body_jumps_to_end() const {
    int end = code_.top();
    for (int q = function_start_; q > 0 && q < end; q += opcode_size(code_.byte(q))) {
        std::uint8_t op = code_.byte(q);
        if ((op == Jmp || op == Jz) && code_.operand(q + 1) == end) return true;
    }
    return false;
}

// Closes a function: a return unless the body ends with one that no jump
// passes, and an empty local scope for the next function.
inline void Parser::finish_function() {
    int last = code_.last_opcode();
    if (last != Ret0 && last != Ret1) {
        emit_op(Ret0);
    } else if (body_jumps_to_end()) {
        if (last == Ret1) emit_op1(Lit, 0);
        emit_op(last == Ret1 ? Ret1 : Ret0);
    }
    symbols_.clear_locals();
}

// Each procedure compiled twice: watched, and unwatched without a test.
template bool Parser::parse_block<false>();
template bool Parser::parse_declaration<false>();
template void Parser::parse_function_definition<false>();
template int Parser::parse_parameters<false>();
template bool Parser::parse_program<false>();
template bool Parser::parse_variable_declaration<false>();
template bool Parser::parse_variable_list_tail<false>();
template bool Parser::parse_block<true>();
template bool Parser::parse_declaration<true>();
template void Parser::parse_function_definition<true>();
template int Parser::parse_parameters<true>();
template bool Parser::parse_program<true>();
template bool Parser::parse_variable_declaration<true>();
template bool Parser::parse_variable_list_tail<true>();

}  // namespace compiler
