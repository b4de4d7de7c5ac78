// Statements. The only place that emits jumps: forward targets are
// emitted as 0 and patched once the position is known.
#include "frontend/parser.h"

namespace compiler {

// statement-list = { statement }
bool Parser::parse_statement_list() {
    const RuleScope scope(observer_, __func__);
    while (parse_statement()) {
    }
    return true;
}

// body = block | statement
bool Parser::parse_body() {
    const RuleScope scope(observer_, __func__);
    if (parse_block()) return true;
    return parse_statement();
}

// Reads "(" after a keyword: the keyword is current.
void Parser::expect_open_paren() {
    lexer_.next_token();
    lexer_.expect(tkLPAREN, "missing tkLPAREN");
    lexer_.next_token();
}

// The condition after if or while, whose keyword is current, then a Jz
// whose target is patched later; returns that target's position.
// condition = tkLPAREN expression tkRPAREN
int Parser::parse_condition() {
    const RuleScope scope(observer_, __func__);
    expect_open_paren();
    check_syntax(parse_expression());
    lexer_.expect(tkRPAREN, "missing tkRPAREN");
    int j = emit_op1(Jz, 0) + 1;
    lexer_.next_token();
    return j;
}

// if = tkIF tkLPAREN expression tkRPAREN body [ tkELSE body ]
bool Parser::parse_if() {
    const RuleScope scope(observer_, __func__);
    int j = parse_condition();
    check_syntax(parse_body());
    int a = code_.top();
    if (lexer_.kind() == tkELSE) {
        emit_op1(Jmp, 0);
        lexer_.next_token();
        check_syntax(parse_body());
    }
    if (code_.top() == a) {
        code_.patch(j, code_.top(), base::PatchReason::jump);
    } else {
        code_.patch(j, a + 3, base::PatchReason::jump);
        code_.patch(a + 1, code_.top(), base::PatchReason::jump);
    }
    return true;
}

// while = tkWHILE tkLPAREN expression tkRPAREN body
bool Parser::parse_while() {
    const RuleScope scope(observer_, __func__);
    int s = code_.top();
    int j = parse_condition();
    check_syntax(parse_body());
    emit_op1(Jmp, s);
    code_.patch(j, code_.top(), base::PatchReason::jump);
    return true;
}

// print = tkPRINT tkLPAREN [ item ] { tkCOMMA item } tkRPAREN tkSEMICOLON
bool Parser::parse_print() {
    const RuleScope scope(observer_, __func__);
    expect_open_paren();
    parse_print_item();
    while (lexer_.kind() == tkCOMMA) {
        lexer_.next_token();
        check_syntax(parse_print_item());
    }
    lexer_.expect(tkRPAREN, "missing tkRPAREN");
    lexer_.next_token();
    lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
    lexer_.next_token();
    return true;
}

// The value of an assignment whose address is emitted: the token after
// the "=" is current.
// value = expression tkSEMICOLON
bool Parser::parse_assigned_value() {
    const RuleScope scope(observer_, __func__);
    check_syntax(parse_expression());
    lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
    emit_op(Set);
    lexer_.next_token();
    return true;
}

// pointer-assignment = tkSTAR tkIDENTIFIER tkEQ expression tkSEMICOLON
bool Parser::parse_pointer_assignment() {
    const RuleScope scope(observer_, __func__);
    lexer_.next_token();
    lexer_.expect(tkIDENTIFIER, "missing tkIDENTIFIER");
    emit_variable_value(lexer_.text());
    lexer_.next_token();
    lexer_.expect(tkEQ, "missing tkEQ");
    lexer_.next_token();
    return parse_assigned_value();
}

// statement = tkSEMICOLON | if | while | tkRETURN return-rest | print | pointer-assignment | tkIDENTIFIER assignment-or-call
bool Parser::parse_statement() {
    const RuleScope scope(observer_, __func__);
    switch (lexer_.kind()) {
    case tkSEMICOLON:
        lexer_.next_token();
        return true;
    case tkIF:
        return parse_if();
    case tkWHILE:
        return parse_while();
    case tkRETURN:
        lexer_.next_token();
        check_syntax(parse_return());
        return true;
    case tkPRINT:
        return parse_print();
    case tkSTAR:
        return parse_pointer_assignment();
    case tkIDENTIFIER:
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        check_syntax(parse_assignment_or_call());
        return true;
    default:
        return false;
    }
}

// return-rest = tkSEMICOLON | expression tkSEMICOLON
bool Parser::parse_return() {
    const RuleScope scope(observer_, __func__);
    if (lexer_.kind() == tkSEMICOLON) {
        emit_op(Ret0);
        lexer_.next_token();
        return true;
    }
    if (parse_expression()) {
        lexer_.expect(tkSEMICOLON, "missing tkSEMICOLON");
        emit_op(Ret1);
        lexer_.next_token();
        return true;
    }
    return false;
}

// item = tkSTRING | expression
bool Parser::parse_print_item() {
    const RuleScope scope(observer_, __func__);
    if (lexer_.kind() == tkSTRING) {
        emit_string();
        lexer_.next_token();
        return true;
    }
    if (parse_expression()) {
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

// assignment-or-call = tkEQ value | tkLBRACKET expression tkRBRACKET tkEQ value | tkLPAREN arguments tkRPAREN tkSEMICOLON
bool Parser::parse_assignment_or_call() {
    const RuleScope scope(observer_, __func__);
    switch (lexer_.kind()) {
    case tkEQ:
        emit_variable_address(saved_name_.data());
        lexer_.next_token();
        return parse_assigned_value();
    case tkLBRACKET: {
        emit_op1(Lvalg, data_operand(symbols_.array_base(saved_name_.data())));
        int array = recorded_array();
        lexer_.next_token();
        check_syntax(parse_expression());
        lexer_.expect(tkRBRACKET, "missing tkRBRACKET");
        emit_index(array);
        lexer_.next_token();
        lexer_.expect(tkEQ, "missing tkEQ");
        lexer_.next_token();
        return parse_assigned_value();
    }
    case tkLPAREN: {
        lexer_.next_token();
        int s = parse_arguments(saved_name_.data());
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

}  // namespace compiler
