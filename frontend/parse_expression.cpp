// Expressions, emitted in postfix order. After one unary operand, the
// tails of all levels run from the tightest to the loosest; each tail
// loops over its operators, parsing right operands with the levels above,
// so every infix operator is left-associative.
#include "frontend/parser.h"

namespace compiler {

// expression = conjunction { tkOROR conjunction }
bool Parser::parse_expression() {
    if (!parse_conjunction()) return false;
    parse_or_tail();
    return true;
}

// conjunction = comparison { tkANDAND comparison }
bool Parser::parse_conjunction() {
    if (!parse_unary()) return false;
    parse_multiplicative_tail();
    parse_additive_tail();
    parse_relational_tail();
    parse_and_tail();
    return true;
}

void Parser::parse_or_tail() {
    while (lexer_.kind() == tkOROR) {
        lexer_.next_token();
        check_syntax(parse_conjunction());
        emit_op(Or);
    }
}

void Parser::parse_and_tail() {
    while (lexer_.kind() == tkANDAND) {
        lexer_.next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        parse_additive_tail();
        parse_relational_tail();
        emit_op(And);
    }
}

// The comparison opcode of a token, or -1 when it is none.
static int comparison_opcode(TokenKind kind) {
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
void Parser::parse_relational_tail() {
    for (int op = comparison_opcode(lexer_.kind()); op >= 0; op = comparison_opcode(lexer_.kind())) {
        lexer_.next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        parse_additive_tail();
        emit_op(static_cast<Opcode>(op));
    }
}

// sum = product { ( tkPLUS | tkMINUS ) product }
void Parser::parse_additive_tail() {
    while (lexer_.kind() == tkPLUS || lexer_.kind() == tkMINUS) {
        Opcode op = lexer_.kind() == tkPLUS ? Add : Sub;
        lexer_.next_token();
        check_syntax(parse_unary());
        parse_multiplicative_tail();
        emit_op(op);
    }
}

// product = unary { ( tkSTAR | tkSLASH ) unary }
void Parser::parse_multiplicative_tail() {
    while (lexer_.kind() == tkSTAR || lexer_.kind() == tkSLASH) {
        Opcode op = lexer_.kind() == tkSTAR ? Mul : Div;
        lexer_.next_token();
        check_syntax(parse_unary());
        emit_op(op);
    }
}

// unary = tkMINUS primary | tkNOT primary | tkSTAR primary
//       | tkAMP tkIDENTIFIER [ tkLBRACKET expression tkRBRACKET ] | primary
bool Parser::parse_unary() {
    switch (lexer_.kind()) {
    case tkMINUS:
        emit_op1(Lit, 0);
        lexer_.next_token();
        check_syntax(parse_primary());
        emit_op(Sub);
        return true;
    case tkNOT:
        lexer_.next_token();
        check_syntax(parse_primary());
        emit_op(Not);
        return true;
    case tkSTAR:
        lexer_.next_token();
        check_syntax(parse_primary());
        emit_op(Fetch);
        return true;
    case tkAMP:
        lexer_.next_token();
        lexer_.expect(tkIDENTIFIER, "missing tkIDENTIFIER");
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        return parse_address_of();
    default:
        return parse_primary();
    }
}

// primary = tkIDENTIFIER name-suffix | tkNUMBER | tkLPAREN expression tkRPAREN
bool Parser::parse_primary() {
    switch (lexer_.kind()) {
    case tkIDENTIFIER:
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        return parse_name_suffix();
    case tkNUMBER:
        emit_op1(Lit, data_operand(static_cast<std::int32_t>(decimal_value(lexer_.text()))));
        lexer_.next_token();
        return true;
    case tkLPAREN:
        lexer_.next_token();
        check_syntax(parse_expression());
        lexer_.expect(tkRPAREN, "missing tkRPAREN");
        lexer_.next_token();
        return true;
    default:
        return false;
    }
}

// The element address of `name [ expression ]`; "[" is current.
void Parser::emit_element_address() {
    emit_op1(Lvalg, data_operand(symbols_.array_base(saved_name_.data())));
    lexer_.next_token();
    check_syntax(parse_expression());
    lexer_.expect(tkRBRACKET, "missing tkRBRACKET");
    emit_op(Index);
}

// name-suffix = [ tkLBRACKET expression tkRBRACKET | tkLPAREN arguments tkRPAREN ]
bool Parser::parse_name_suffix() {
    if (lexer_.kind() == tkLBRACKET) {
        emit_element_address();
        emit_op(Fetch);
        lexer_.next_token();
    } else if (lexer_.kind() == tkLPAREN) {
        lexer_.next_token();
        int s = parse_arguments(saved_name_.data());
        lexer_.expect(tkRPAREN, "missing tkRPAREN");
        emit_op1(Call, s);
        lexer_.next_token();
    } else {
        emit_variable_value(saved_name_.data());
    }
    return true;
}

// address-of = [ tkLBRACKET expression tkRBRACKET ]
bool Parser::parse_address_of() {
    if (lexer_.kind() == tkLBRACKET) {
        emit_element_address();
        lexer_.next_token();
    } else {
        emit_variable_address(saved_name_.data());
    }
    return true;
}

// arguments = { expression [ tkCOMMA ] }, ended by tkRPAREN or tkEOF
int Parser::parse_arguments(const char* name) {
    Name callee;
    cut_name(name, callee);
    int n = 0;
    while (lexer_.kind() != tkRPAREN && lexer_.kind() != tkEOF) {
        check_syntax(parse_expression());
        ++n;
        if (lexer_.kind() == tkCOMMA) lexer_.next_token();
    }
    return symbols_.function_symbol(callee.data(), n);
}

// Emits a plain variable's address or value: a local by frame index, a
// global scalar by data address; other kinds are refused.
void Parser::emit_variable(const char* name, Opcode local_op, Opcode global_op) {
    const Symbol& s = symbols_.get(symbols_.resolve_variable(name));
    if (s.kind == SymbolKind::scalar) emit_op1(global_op, data_operand(s.addr));
    else if (s.kind == SymbolKind::local) emit_op1(local_op, s.addr);
    else lexer_.fail("identifier type mismatch");
}

void Parser::emit_variable_address(const char* name) { emit_variable(name, Lval, Lvalg); }

void Parser::emit_variable_value(const char* name) { emit_variable(name, Rval, Rvalg); }

}  // namespace compiler
