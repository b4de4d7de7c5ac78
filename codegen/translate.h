// Translations of single icode instructions into target instructions:
// expression code (arithmetic, unary operations, assignment, comparisons)
// and control flow, calls and frames.
#pragma once

void translate_arith(int op);
void translate_unary(int op);
void translate_set();
void translate_compare(int op);
void write_inverse_jump(int op, const char* label);

void translate_jz(int target);
void translate_call(int callee);
void write_prologue(int p);
void write_epilogue(int function);
void translate_ret1(int function);
void translate_print(int op);
