// Expressions, emitted in postfix order. After one unary operand, the
// tails of all levels run from the tightest to the loosest; each tail
// loops over its operators, parsing right operands with the levels above,
// so every infix operator is left-associative.
#include "driver/diagnostics.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "icode/code.h"

// expression = conjunction { tkOROR conjunction }
int parse_expression() {
    if (parse_conjunction() == 0) return 0;
    parse_or_tail();
    return 1;
}

// conjunction = comparison { tkANDAND comparison }
int parse_conjunction() {
    if (parse_unary() == 0) return 0;
    parse_multiplicative_tail();
    parse_additive_tail();
    parse_relational_tail();
    parse_and_tail();
    return 1;
}

int parse_or_tail() {
    while (token_kind == tkOROR) {
        next_token();
        check_syntax(parse_conjunction());
        emit_op(Or);
    }
    return 1;
}

int parse_and_tail() {
    while (token_kind == tkANDAND) {
        next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        parse_additive_tail();
        parse_relational_tail();
        emit_op(And);
    }
    return 1;
}

// The comparison opcode of a token, or -1 when it is none.
static int comparison_opcode(int kind) {
    switch (kind) {
    case tkLT: return Lt;
    case tkLE: return Le;
    case tkEQEQ: return Eq;
    case tkNE: return Ne;
    case tkGE: return Ge;
    case tkGT: return Gt;
    default: return -1;
    }
}

// comparison = sum { comparison-operator sum }
int parse_relational_tail() {
    for (int op = comparison_opcode(token_kind); op >= 0; op = comparison_opcode(token_kind)) {
        next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        parse_additive_tail();
        emit_op(static_cast<Opcode>(op));
    }
    return 1;
}

// sum = product { ( tkPLUS | tkMINUS ) product }
int parse_additive_tail() {
    while (token_kind == tkPLUS || token_kind == tkMINUS) {
        Opcode op = token_kind == tkPLUS ? Add : Sub;
        next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        emit_op(op);
    }
    return 1;
}

// product = unary { ( tkSTAR | tkSLASH ) unary }
int parse_multiplicative_tail() {
    while (token_kind == tkSTAR || token_kind == tkSLASH) {
        Opcode op = token_kind == tkSTAR ? Mul : Div;
        next_token();
        check_syntax(parse_unary());
        emit_op(op);
    }
    return 1;
}

// unary = tkMINUS primary | tkNOT primary | tkSTAR primary
//       | tkAMP tkIDENTIFIER [ tkLBRACKET expression tkRBRACKET ] | primary
int parse_unary() {
    switch (token_kind) {
    case tkMINUS:
        emit_op1(Lit, 0);
        next_token();
        check_syntax(parse_primary());
        emit_op(Sub);
        return 1;
    case tkNOT:
        next_token();
        check_syntax(parse_primary());
        emit_op(Not);
        return 1;
    case tkSTAR:
        next_token();
        check_syntax(parse_primary());
        emit_op(Fetch);
        return 1;
    case tkAMP:
        next_token();
        expect_token(tkIDENTIFIER, "missing tkIDENTIFIER");
        cut_name(token_text.data(), saved_name);
        next_token();
        return parse_address_of();
    default:
        return parse_primary();
    }
}

// primary = tkIDENTIFIER name-suffix | tkNUMBER | tkLPAREN expression tkRPAREN
int parse_primary() {
    switch (token_kind) {
    case tkIDENTIFIER:
        cut_name(token_text.data(), saved_name);
        next_token();
        return parse_name_suffix();
    case tkNUMBER:
        emit_op1(Lit, data_operand(static_cast<std::int32_t>(decimal_value(token_text.data()))));
        next_token();
        return 1;
    case tkLPAREN:
        next_token();
        check_syntax(parse_expression());
        expect_token(tkRPAREN, "missing tkRPAREN");
        next_token();
        return 1;
    default:
        return 0;
    }
}

// The element address of `name [ expression ]`; "[" is current.
static void emit_element_address() {
    emit_op1(Lvalg, data_operand(array_base(saved_name.data())));
    next_token();
    check_syntax(parse_expression());
    expect_token(tkRBRACKET, "missing tkRBRACKET");
    emit_op(Index);
}

// name-suffix = [ tkLBRACKET expression tkRBRACKET | tkLPAREN arguments tkRPAREN ]
int parse_name_suffix() {
    if (token_kind == tkLBRACKET) {
        emit_element_address();
        emit_op(Fetch);
        next_token();
    } else if (token_kind == tkLPAREN) {
        next_token();
        int s = parse_arguments(saved_name.data());
        expect_token(tkRPAREN, "missing tkRPAREN");
        emit_op1(Call, s);
        next_token();
    } else {
        emit_variable_value(saved_name.data());
    }
    return 1;
}

// address-of = [ tkLBRACKET expression tkRBRACKET ]
int parse_address_of() {
    if (token_kind == tkLBRACKET) {
        emit_element_address();
        next_token();
    } else {
        emit_variable_address(saved_name.data());
    }
    return 1;
}

// arguments = { expression [ tkCOMMA ] }, ended by tkRPAREN or tkEOF
int parse_arguments(const char* name) {
    Name callee;
    cut_name(name, callee);
    int n = 0;
    while (token_kind != tkRPAREN && token_kind != tkEOF) {
        check_syntax(parse_expression());
        ++n;
        if (token_kind == tkCOMMA) next_token();
    }
    return function_symbol(callee.data(), n);
}

// Emits a plain variable's address or value: a local by frame index, a
// global scalar by data address; other kinds are refused.
static void emit_variable(const char* name, Opcode local_op, Opcode global_op) {
    const Symbol& s = get_symbol(resolve_variable(name));
    if (s.kind == skSCALAR) emit_op1(global_op, data_operand(s.addr));
    else if (s.kind == skLOCAL) emit_op1(local_op, s.addr);
    else fatal_error("identifier type mismatch");
}

void emit_variable_address(const char* name) { emit_variable(name, Lval, Lvalg); }

void emit_variable_value(const char* name) { emit_variable(name, Rval, Rvalg); }
