// Expressions, emitted in postfix order, by one loop over a stack of
// pending operators instead of one procedure per level. An infix operator
// waits on the stack until an operator of the same or a looser level
// follows its right operand, so every infix operator is left-associative;
// a prefix operator waits for its primary, and an open parenthesis for its
// ")". So parentheses and prefixes nest without recursion; only an index,
// the arguments of a call and an address-of index parse their expression
// by calling parse_expression again.
#include "frontend/parser.h"

namespace compiler {

namespace {

// The infix operators, loosest level first:
//   expression  = conjunction { tkOROR conjunction }
//   conjunction = comparison { tkANDAND comparison }
//   comparison  = sum { ( tkLT | tkLE | tkEQEQ | tkNE | tkGE | tkGT ) sum }
//   sum         = product { ( tkPLUS | tkMINUS ) product }
//   product     = unary { ( tkSTAR | tkSLASH ) unary }
struct BinaryOperator {
    std::uint8_t level;  // 0 when the token is no infix operator
    Opcode op;
};

constexpr BinaryOperator binary_operator(TokenKind kind) {
    switch (kind) {
    case tkOROR: return {1, Or};
    case tkANDAND: return {2, And};
    case tkLT: return {3, Lt};
    case tkLE: return {3, Le};
    case tkEQEQ: return {3, Eq};
    case tkNE: return {3, Ne};
    case tkGE: return {3, Ge};
    case tkGT: return {3, Gt};
    case tkPLUS: return {4, Add};
    case tkMINUS: return {4, Sub};
    case tkSTAR: return {5, Mul};
    case tkSLASH: return {5, Div};
    default: return {0, Stop};
    }
}

// The tokens a unary can begin with.
constexpr bool starts_unary(TokenKind kind) {
    switch (kind) {
    case tkMINUS: case tkNOT: case tkSTAR: case tkAMP: case tkIDENTIFIER: case tkNUMBER: case tkLPAREN: return true;
    default: return false;
    }
}

// The opcode a prefix operator emits after its primary, or Stop.
constexpr Opcode prefix_opcode(TokenKind kind) {
    switch (kind) {
    case tkMINUS: return Sub;
    case tkNOT: return Not;
    case tkSTAR: return Fetch;
    default: return Stop;
    }
}

}  // namespace

bool Parser::pending_above(std::size_t base, PendingKind kind) const {
    return pending_.size() > base && pending_.back().kind == kind;
}

// Emits the pending infix operators above `base`, down to the first
// prefix or parenthesis, whose level is `level` or tighter, latest first.
inline void Parser::emit_pending(std::size_t base, int level) {
    while (pending_above(base, PendingKind::infix) && pending_.back().level >= level) {
        emit_op(pending_.back().op);
        pending_.pop_back();
    }
}

template <bool W>
// expression = unary { infix-operator unary }, grouped by the levels above
bool Parser::parse_expression() {
    const RuleScope<W> scope(observer_, __func__);
    if (!starts_unary(lexer_.kind())) return false;
    const std::size_t base = pending_.size();
    for (;;) {
        parse_operand<W>(base);
        BinaryOperator b = binary_operator(lexer_.kind());
        if (b.level == 0) break;
        emit_pending(base, b.level);
        pending_.push_back(PendingOperator{PendingKind::infix, b.op, b.level});
        lexer_.next_token();
        check_syntax(starts_unary(lexer_.kind()));
    }
    emit_pending(base, 1);
    if (pending_.size() > base) lexer_.expect(tkRPAREN, "missing tkRPAREN");  // a parenthesis left open
    return true;
}

template <bool W>
// One operand: its prefixes and open parentheses, its primary or
// address-of, then whatever of the pending prefixes and parentheses it
// completes. A unary is current.
// unary = ( tkMINUS | tkNOT | tkSTAR ) primary | tkAMP tkIDENTIFIER address-of | primary
void Parser::parse_operand(std::size_t base) {
    const RuleScope<W> scope(observer_, __func__);
    bool unary = true;  // false right after a prefix, which takes a primary only
    for (;;) {
        Opcode prefix = prefix_opcode(lexer_.kind());
        if (lexer_.kind() == tkLPAREN) {
            pending_.push_back(PendingOperator{PendingKind::group, Stop, 0});
            unary = true;
        } else if (unary && prefix != Stop) {
            if (prefix == Sub) emit_op1(Lit, 0);
            pending_.push_back(PendingOperator{PendingKind::prefix, prefix, 0});
            unary = false;
        } else {
            break;
        }
        lexer_.next_token();
        if (unary) check_syntax(starts_unary(lexer_.kind()));
    }
    if (unary && lexer_.kind() == tkAMP) parse_reference<W>();
    else check_syntax(parse_primary<W>());
    close_operand(base);
}

// After a primary: emits the prefixes waiting for it, and closes each
// parenthesis that a ")" now ends, with the prefixes before it.
inline void Parser::close_operand(std::size_t base) {
    for (;;) {
        while (pending_above(base, PendingKind::prefix)) {
            emit_op(pending_.back().op);
            pending_.pop_back();
        }
        if (lexer_.kind() != tkRPAREN) return;
        emit_pending(base, 1);
        if (!pending_above(base, PendingKind::group)) return;
        pending_.pop_back();
        lexer_.next_token();
    }
}

template <bool W>
// reference = tkAMP tkIDENTIFIER address-of
void Parser::parse_reference() {
    const RuleScope<W> scope(observer_, __func__);
    lexer_.next_token();
    lexer_.expect(tkIDENTIFIER, "missing tkIDENTIFIER");
    cut_name(lexer_.text(), saved_name_);
    lexer_.next_token();
    parse_address_of<W>();
}

template <bool W>
// Of a primary in parentheses, parse_operand reads the parentheses.
// primary = tkIDENTIFIER name-suffix | tkNUMBER | tkLPAREN expression tkRPAREN
bool Parser::parse_primary() {
    const RuleScope<W> scope(observer_, __func__);
    switch (lexer_.kind()) {
    case tkIDENTIFIER:
        cut_name(lexer_.text(), saved_name_);
        lexer_.next_token();
        return parse_name_suffix<W>();
    case tkNUMBER:
        emit_op1(Lit, data_operand(static_cast<std::int32_t>(decimal_value(lexer_.text()))));
        lexer_.next_token();
        return true;
    default:
        return false;
    }
}

// The array symbol of the name just read, when sites are recorded.
int Parser::recorded_array() const {
    return facts_ != nullptr ? symbols_.peek_global(saved_name_.data()) : 0;
}

// Emits the Index of an element address, recording its site.
void Parser::emit_index(int array) {
    int position = emit_op(Index);
    if (facts_ != nullptr) facts_->indexes.push_back(IndexSite{position, array});
}

template <bool W>
// The element address of `name [ expression ]`; "[" is current.
void Parser::emit_element_address() {
    emit_op1(Lvalg, data_operand(symbols_.array_base(saved_name_.data())));
    int array = recorded_array();
    lexer_.next_token();
    check_syntax(parse_expression<W>());
    lexer_.expect(tkRBRACKET, "missing tkRBRACKET");
    emit_index(array);
}

template <bool W>
// name-suffix = [ tkLBRACKET expression tkRBRACKET | tkLPAREN arguments tkRPAREN ]
bool Parser::parse_name_suffix() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkLBRACKET) {
        emit_element_address<W>();
        emit_op(Fetch);
        lexer_.next_token();
    } else if (lexer_.kind() == tkLPAREN) {
        lexer_.next_token();
        int s = parse_arguments<W>(saved_name_.data());
        lexer_.expect(tkRPAREN, "missing tkRPAREN");
        emit_op1(Call, s);
        lexer_.next_token();
    } else {
        emit_variable_value(saved_name_.data());
    }
    return true;
}

template <bool W>
// address-of = [ tkLBRACKET expression tkRBRACKET ]
bool Parser::parse_address_of() {
    const RuleScope<W> scope(observer_, __func__);
    if (lexer_.kind() == tkLBRACKET) {
        emit_element_address<W>();
        lexer_.next_token();
    } else {
        emit_variable_address(saved_name_.data());
    }
    return true;
}

template <bool W>
// arguments = { expression [ tkCOMMA ] }, ended by tkRPAREN or tkEOF
int Parser::parse_arguments(const char* name) {
    const RuleScope<W> scope(observer_, __func__);
    Name callee;
    cut_name(name, callee);
    int n = 0;
    while (lexer_.kind() != tkRPAREN && lexer_.kind() != tkEOF) {
        check_syntax(parse_expression<W>());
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

// Each procedure compiled twice: watched, and unwatched without a test.
template void Parser::emit_element_address<false>();
template bool Parser::parse_address_of<false>();
template int Parser::parse_arguments<false>(const char*);
template bool Parser::parse_expression<false>();
template bool Parser::parse_name_suffix<false>();
template void Parser::parse_operand<false>(std::size_t);
template bool Parser::parse_primary<false>();
template void Parser::parse_reference<false>();
template void Parser::emit_element_address<true>();
template bool Parser::parse_address_of<true>();
template int Parser::parse_arguments<true>(const char*);
template bool Parser::parse_expression<true>();
template bool Parser::parse_name_suffix<true>();
template void Parser::parse_operand<true>(std::size_t);
template bool Parser::parse_primary<true>();
template void Parser::parse_reference<true>();

}  // namespace compiler
