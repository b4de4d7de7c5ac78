// The grammar as the parser implements it: one row per parse procedure,
// its name in the code and the one-line rule written as the comment just
// above it, for whoever shows a parse step by step.
#pragma once

#include <array>

namespace compiler {

// Pairs the name of each parse procedure with its grammar rule as constant text, so a step
// reported by name can be shown with its rule; the parser takes its decisions in its own code and
// never reads them from here.
struct GrammarRule {
    // Spelled as __func__ gives it inside the procedure, without class or template argument, since
    // that is what the procedures hand to RuleScope. Match it by content, as equal literals need
    // not share an address.
    const char* procedure;
    // Braces repeat, square brackets make optional, a bar separates alternatives. The name left of
    // "=" may differ from the procedure's: parse_operand implements "unary".
    const char* rule;
};

// The count must follow the rows: one row too many fails to compile, one too few leaves null
// pointers at the end. The "levels above" of parse_expression are those listed over
// BinaryOperator, not earlier rows. As commas are optional, "f(a b)" declares two parameters.
inline constexpr std::array<GrammarRule, 26> grammar_rules{{
    {"parse_program", "program = { declaration } tkEOF"},
    {"parse_declaration", "declaration = tkIDENTIFIER ( function-rest | variable-rest )"},
    {"parse_function_definition", "function-rest = tkLPAREN parameters tkRPAREN block"},
    {"parse_parameters", "parameters = { tkIDENTIFIER [ tkCOMMA ] }"},
    {"parse_variable_list_tail", "list-tail = tkCOMMA tkIDENTIFIER variable-rest | tkSEMICOLON"},
    {"parse_variable_declaration", "variable-rest = [ tkLBRACKET tkNUMBER tkRBRACKET ] list-tail"},
    {"parse_block", "block = tkLBRACE statement-list tkRBRACE"},
    {"parse_statement_list", "statement-list = { statement }"},
    {"parse_body", "body = block | statement"},
    {"parse_condition", "condition = tkLPAREN expression tkRPAREN"},
    {"parse_if", "if = tkIF tkLPAREN expression tkRPAREN body [ tkELSE body ]"},
    {"parse_while", "while = tkWHILE tkLPAREN expression tkRPAREN body"},
    {"parse_print", "print = tkPRINT tkLPAREN [ item ] { tkCOMMA item } tkRPAREN tkSEMICOLON"},
    {"parse_assigned_value", "value = expression tkSEMICOLON"},
    {"parse_pointer_assignment", "pointer-assignment = tkSTAR tkIDENTIFIER tkEQ expression tkSEMICOLON"},
    {"parse_statement", "statement = tkSEMICOLON | if | while | tkRETURN return-rest | print | pointer-assignment | tkIDENTIFIER assignment-or-call"},
    {"parse_return", "return-rest = tkSEMICOLON | expression tkSEMICOLON"},
    {"parse_print_item", "item = tkSTRING | expression"},
    {"parse_assignment_or_call", "assignment-or-call = tkEQ value | tkLBRACKET expression tkRBRACKET tkEQ value | tkLPAREN arguments tkRPAREN tkSEMICOLON"},
    {"parse_expression", "expression = unary { infix-operator unary }, grouped by the levels above"},
    {"parse_operand", "unary = ( tkMINUS | tkNOT | tkSTAR ) primary | tkAMP tkIDENTIFIER address-of | primary"},
    {"parse_reference", "reference = tkAMP tkIDENTIFIER address-of"},
    {"parse_primary", "primary = tkIDENTIFIER name-suffix | tkNUMBER | tkLPAREN expression tkRPAREN"},
    {"parse_name_suffix", "name-suffix = [ tkLBRACKET expression tkRBRACKET | tkLPAREN arguments tkRPAREN ]"},
    {"parse_address_of", "address-of = [ tkLBRACKET expression tkRBRACKET ]"},
    {"parse_arguments", "arguments = { expression [ tkCOMMA ] }, ended by tkRPAREN or tkEOF"},
}};

}  // namespace compiler
