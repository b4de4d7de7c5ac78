// Statements. The only place that emits jumps: forward targets are
// emitted as 0 and patched once the position is known.
#include "driver/diagnostics.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "icode/code.h"

// statement-list = { statement }
int parse_statement_list() {
    while (parse_statement() == 1) {
    }
    return 1;
}

// body = block | statement
int parse_body() {
    if (parse_block() == 1) return 1;
    return parse_statement();
}

// Reads "(" after a keyword: the keyword is current.
static void expect_open_paren() {
    next_token();
    expect_token(tkLPAREN, "missing tkLPAREN");
    next_token();
}

// The condition after if or while: tkLPAREN expression tkRPAREN, then a
// Jz whose target is patched later; returns that target's position.
static int parse_condition() {
    expect_open_paren();
    check_syntax(parse_expression());
    expect_token(tkRPAREN, "missing tkRPAREN");
    int j = emit_op1(Jz, 0) + 1;
    next_token();
    return j;
}

// if = tkIF tkLPAREN expression tkRPAREN body [ tkELSE body ]
static int parse_if() {
    int j = parse_condition();
    check_syntax(parse_body());
    int a = code_top();
    if (token_kind == tkELSE) {
        emit_op1(Jmp, 0);
        next_token();
        check_syntax(parse_body());
    }
    if (code_top() == a) {
        patch_operand(j, code_top());
    } else {
        patch_operand(j, a + 3);
        patch_operand(a + 1, code_top());
    }
    return 1;
}

// while = tkWHILE tkLPAREN expression tkRPAREN body
static int parse_while() {
    int s = code_top();
    int j = parse_condition();
    check_syntax(parse_body());
    emit_op1(Jmp, s);
    patch_operand(j, code_top());
    return 1;
}

// print = tkPRINT tkLPAREN [ item ] { tkCOMMA item } tkRPAREN tkSEMICOLON
static int parse_print() {
    expect_open_paren();
    parse_print_item();
    while (token_kind == tkCOMMA) {
        next_token();
        check_syntax(parse_print_item());
    }
    expect_token(tkRPAREN, "missing tkRPAREN");
    next_token();
    expect_token(tkSEMICOLON, "missing tkSEMICOLON");
    next_token();
    return 1;
}

// The value of an assignment whose address is emitted: the token after
// the "=" is current. value = expression tkSEMICOLON
static int parse_assigned_value() {
    check_syntax(parse_expression());
    expect_token(tkSEMICOLON, "missing tkSEMICOLON");
    emit_op(Set);
    next_token();
    return 1;
}

// pointer assignment = tkSTAR tkIDENTIFIER tkEQ expression tkSEMICOLON
static int parse_pointer_assignment() {
    next_token();
    expect_token(tkIDENTIFIER, "missing tkIDENTIFIER");
    emit_variable_value(token_text.data());
    next_token();
    expect_token(tkEQ, "missing tkEQ");
    next_token();
    return parse_assigned_value();
}

// statement = ";" | if | while | return | print | "*" assignment
//           | tkIDENTIFIER assignment-or-call
int parse_statement() {
    switch (token_kind) {
    case tkSEMICOLON:
        next_token();
        return 1;
    case tkIF:
        return parse_if();
    case tkWHILE:
        return parse_while();
    case tkRETURN:
        next_token();
        check_syntax(parse_return());
        return 1;
    case tkPRINT:
        return parse_print();
    case tkSTAR:
        return parse_pointer_assignment();
    case tkIDENTIFIER:
        cut_name(token_text.data(), saved_name);
        next_token();
        check_syntax(parse_assignment_or_call());
        return 1;
    default:
        return 0;
    }
}

// return-rest = tkSEMICOLON | expression tkSEMICOLON
int parse_return() {
    if (token_kind == tkSEMICOLON) {
        emit_op(Ret0);
        next_token();
        return 1;
    }
    if (parse_expression() == 1) {
        expect_token(tkSEMICOLON, "missing tkSEMICOLON");
        emit_op(Ret1);
        next_token();
        return 1;
    }
    return 0;
}

// item = tkSTRING | expression
int parse_print_item() {
    if (token_kind == tkSTRING) {
        emit_string();
        next_token();
        return 1;
    }
    if (parse_expression() == 1) {
        emit_op(Print);
        return 1;
    }
    return 0;
}

// Prints the current string token character by character; backslash n
// prints a carriage return and a line feed.
void emit_string() {
    const char* s = token_text.data();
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

// assignment-or-call = tkEQ expression tkSEMICOLON
//   | tkLBRACKET expression tkRBRACKET tkEQ expression tkSEMICOLON
//   | tkLPAREN arguments tkRPAREN tkSEMICOLON
int parse_assignment_or_call() {
    switch (token_kind) {
    case tkEQ:
        emit_variable_address(saved_name.data());
        next_token();
        return parse_assigned_value();
    case tkLBRACKET:
        emit_op1(Lvalg, data_operand(array_base(saved_name.data())));
        next_token();
        check_syntax(parse_expression());
        expect_token(tkRBRACKET, "missing tkRBRACKET");
        emit_op(Index);
        next_token();
        expect_token(tkEQ, "missing tkEQ");
        next_token();
        return parse_assigned_value();
    case tkLPAREN: {
        next_token();
        int s = parse_arguments(saved_name.data());
        expect_token(tkRPAREN, "missing tkRPAREN");
        next_token();
        expect_token(tkSEMICOLON, "missing tkSEMICOLON");
        emit_op1(Call, s);
        next_token();
        return 1;
    }
    default:
        return 0;
    }
}
