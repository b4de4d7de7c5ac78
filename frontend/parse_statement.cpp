// Statements. The only place that emits jumps: forward targets are
// emitted as 0 and patched once the position is known.
#include "frontend/parser.h"

namespace compiler {

template <bool W>
// statement-list = { statement }
bool Parser::parse_statement_list() {
    const RuleScope<W> scope(observer_, __func__);
    while (parse_statement<W>()) {
    }
    return true;
}

template <bool W>
// body = block | statement
bool Parser::parse_body() {
    const RuleScope<W> scope(observer_, __func__);
    if (parse_block<W>()) return true;
    return parse_statement<W>();
}

// Reads "(" after a keyword: the keyword is current.
void Parser::expect_open_paren() {
    lexer_.next_token();
    lexer_.expect(tkLPAREN, "missing tkLPAREN");
    lexer_.next_token();
}

template <bool W>
// The condition after if or while, whose keyword is current, then a Jz
// whose target is patched later; returns that target's position.
// condition = tkLPAREN expression tkRPAREN
int Parser::parse_condition() {
    const RuleScope<W> scope(observer_, __func__);
    expect_open_paren();
    check_syntax(parse_expression<W>());
    lexer_.expect(tkRPAREN, "missing tkRPAREN");
    int j = emit_op1(Jz, 0) + 1;
    lexer_.next_token();
    return j;
}

template <bool W>
// if = tkIF tkLPAREN expression tkRPAREN body [ tkELSE body ]
bool Parser::parse_if() {
    const RuleScope<W> scope(observer_, __func__);
    int j = parse_condition<W>();
    check_syntax(parse_body<W>());
    int a = code_.top();
    if (lexer_.kind() == tkELSE) {
        emit_op1(Jmp, 0);
        lexer_.next_token();
        check_syntax(parse_body<W>());
    }
    if (code_.top() == a) {
        code_.patch(j, code_.top(), base::PatchReason::jump);
    } else {
        code_.patch(j, a + 3, base::PatchReason::jump);
        code_.patch(a + 1, code_.top(), base::PatchReason::jump);
    }
    return true;
}

template <bool W>
// while = tkWHILE tkLPAREN expression tkRPAREN body
bool Parser::parse_while() {
    const RuleScope<W> scope(observer_, __func__);
    int s = code_.top();
    int j = parse_condition<W>();
    check_syntax(parse_body<W>());
    emit_op1(Jmp, s);
    code_.patch(j, code_.top(), base::PatchReason::jump);
    return true;
}

template <bool W>
// print = tkPRINT tkLPAREN [ item ] { tkCOMMA item } tkRPAREN tkSEMICOLON
bool Parser::parse_print() {
    const RuleScope<W> scope(observer_, __func__);
    expect_open_paren();
    parse_print_item<W>();
    while (lexer_.kind() == tkCOMMA) {
        lexer_.next_token();
        check_syntax(parse_print_item<W>());
    }
    lexer_.expect(tkRPAREN, "missing tkRPAREN");
    lexer_.next_token();
    lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
    lexer_.next_token();
    return true;
}

template <bool W>
// The value of an assignment whose address is emitted: the token after
// the "=" is current.
// value = expression tkSEMICOLON
bool Parser::parse_assigned_value() {
    const RuleScope<W> scope(observer_, __func__);
    check_syntax(parse_expression<W>());
    lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
    emit_op(Set);
    lexer_.next_token();
    return true;
}

template <bool W>
// pointer-assignment = tkSTAR tkIDENTIFIER tkEQ expression tkSEMICOLON
bool Parser::parse_pointer_assignment() {
    const RuleScope<W> scope(observer_, __func__);
    lexer_.next_token();
    lexer_.expect(tkIDENTIFIER, "missing tkIDENTIFIER");
    emit_variable_value(lexer_.text());
    lexer_.next_token();
    lexer_.expect(tkEQ, "missing tkEQ");
    lexer_.next_token();
    return parse_assigned_value<W>();
}

template <bool W>
// statement = tkSEMICOLON | if | while | tkRETURN return-rest | print | pointer-assignment | tkIDENTIFIER assignment-or-call
bool Parser::parse_statement() {
    const RuleScope<W> scope(observer_, __func__);
    switch (lexer_.kind()) {
    case tkSEMICOLON:
        lexer_.next_token();
        return true;
    case tkIF:
        return parse_if<W>();
    case tkWHILE:
        return parse_while<W>();
    case tkRETURN:
        lexer_.next_token();
        check_syntax(parse_return<W>());
        return true;
    case tkPRINT:
        return parse_print<W>();
    case tkSTAR:
        return parse_pointer_assignment<W>();
    case tkIDENTIFIER:
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        check_syntax(parse_assignment_or_call<W>());
        return true;
    default:
        return false;
    }
}

template <bool W>
// return-rest = tkSEMICOLON | expression tkSEMICOLON
bool Parser::parse_return() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkSEMICOLON) {
        emit_op(Ret0);
        lexer_.next_token();
        return true;
    }
    if (parse_expression<W>()) {
        lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
        emit_op(Ret1);
        lexer_.next_token();
        return true;
    }
    return false;
}

template <bool W>
// item = tkSTRING | expression
bool Parser::parse_print_item() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkSTRING) {
        emit_string();
        lexer_.next_token();
        return true;
    }
    if (parse_expression<W>()) {
        emit_op(Print);
        return true;
    }
    return false;
}

// Prints the current string token character by character; backslash n
// prints a carriage return and a line feed.
void Parser::emit_string() {
    const char* s = lexer_.text();
    if (facts_ != nullptr) facts_->strings.push_back(StringSite{lexer_.token_line(), s});
    while (*s != '\0') {
        if (s[0] == '\\' && s[1] == 'n') {
            emit_op1(Lit, 13);
            emit_op(Printch);
            emit_op1(Lit, 10);
            emit_op(Printch);
            s += 2;
        } else {
            emit_op1(Lit, static_cast<signed char>(*s));
            emit_op(Printch);
            s += 1;
        }
    }
}

template <bool W>
// assignment-or-call = tkEQ value | tkLBRACKET expression tkRBRACKET tkEQ value | tkLPAREN arguments tkRPAREN tkSEMICOLON
bool Parser::parse_assignment_or_call() {
    const RuleScope<W> scope(observer_, __func__);
    switch (lexer_.kind()) {
    case tkEQ:
        emit_variable_address(saved_name_.data());
        lexer_.next_token();
        return parse_assigned_value<W>();
    case tkLBRACKET: {
        emit_op1(Lvalg, data_operand(symbols_.array_base(saved_name_.data())));
        int array = recorded_array();
        lexer_.next_token();
        check_syntax(parse_expression<W>());
        lexer_.expect(tkRBRACKET, "missing tkRBRACKET");
        emit_index(array);
        lexer_.next_token();
        lexer_.expect(tkEQ, "missing tkEQ");
        lexer_.next_token();
        return parse_assigned_value<W>();
    }
    case tkLPAREN: {
        lexer_.next_token();
        int s = parse_arguments<W>(saved_name_.data());
        lexer_.expect(tkRPAREN, "missing tkRPAREN");
        lexer_.next_token();
        lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
        emit_op1(Call, s);
        lexer_.next_token();
        return true;
    }
    default:
        return false;
    }
}

// Each procedure compiled twice: watched, and unwatched without a test.
template bool Parser::parse_assigned_value<false>();
template bool Parser::parse_assignment_or_call<false>();
template bool Parser::parse_body<false>();
template int Parser::parse_condition<false>();
template bool Parser::parse_if<false>();
template bool Parser::parse_pointer_assignment<false>();
template bool Parser::parse_print<false>();
template bool Parser::parse_print_item<false>();
template bool Parser::parse_return<false>();
template bool Parser::parse_statement<false>();
template bool Parser::parse_statement_list<false>();
template bool Parser::parse_while<false>();
template bool Parser::parse_assigned_value<true>();
template bool Parser::parse_assignment_or_call<true>();
template bool Parser::parse_body<true>();
template int Parser::parse_condition<true>();
template bool Parser::parse_if<true>();
template bool Parser::parse_pointer_assignment<true>();
template bool Parser::parse_print<true>();
template bool Parser::parse_print_item<true>();
template bool Parser::parse_return<true>();
template bool Parser::parse_statement<true>();
template bool Parser::parse_statement_list<true>();
template bool Parser::parse_while<true>();

}  // namespace compiler
