// The recursive-descent parser. One pass over the tokens emits the whole
// program as icode. Each parse procedure returns 1 when its construct was
// present and parsed, 0 when the current token cannot begin it (then
// nothing was consumed or emitted).
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/symbols.h"

extern std::uint32_t data_top;  // next free global data address, from 1
extern Name saved_name;         // the identifier just consumed

// The frame of one function definition as parsed: its symbol, its number of
// parameters, and every parameter and local with its frame offset.
struct LocalRecord {
    Name name;
    int offset;
};
struct FrameRecord {
    int symbol;
    int parameters;
    std::vector<LocalRecord> locals;
};

// When set, each function definition leaves its frame here.
extern std::vector<FrameRecord>* frame_records;

// Forgets the parser's own state.
void reset_parser();

// Decimal value of a digit string, wrapping modulo 2^32.
std::uint32_t decimal_value(const char* digits);

// A data address or literal as a 16-bit operand: its low 16 bits.
int data_operand(std::int32_t addr);

// Program, declarations and functions.
int parse_program();
int parse_declaration();
void parse_function_definition();
int parse_parameters();
int parse_variable_declaration();
int parse_block();
void finish_function();

// Statements.
int parse_statement_list();
int parse_body();
int parse_statement();
int parse_return();
int parse_print_item();
void emit_string();
int parse_assignment_or_call();

// Expressions.
int parse_expression();
int parse_conjunction();
int parse_or_tail();
int parse_and_tail();
int parse_relational_tail();
int parse_additive_tail();
int parse_multiplicative_tail();
int parse_unary();
int parse_primary();
int parse_name_suffix();
int parse_address_of();
int parse_arguments(const char* name);
void emit_variable_address(const char* name);
void emit_variable_value(const char* name);
