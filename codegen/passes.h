// The code generator's three walks over the icode: facts (label flags and
// one FunctionInfo row per function), analysis (the translation run once,
// silently, to learn each function's highest register), and writing.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "icode/code.h"

struct FunctionInfo {
    int loc;    // position of the function's Func
    int pv;     // parameters
    int lv;     // other locals
    int retq;   // 1 when the last return in code order is Ret1
    int callq;  // 1 when the code holds a Call
    int rmax;   // highest register used, from the analysis pass
};

constexpr int function_capacity = 500;  // rows 1 .. 499

struct FunctionTable {
    std::array<FunctionInfo, function_capacity> rows;
    int count;
};

extern FunctionTable functions;
extern std::array<std::uint8_t, code_capacity> label_flags;
extern int current_position;
extern int current_function;
extern int analysis_pass;

// When set, every problem the writing pass reports is noted here with the
// position of the instruction being translated.
extern std::vector<std::pair<int, std::string>>* problem_notes;
void note_problem(const char* text);

// When set, the writing pass notes here the output offset at which each
// instruction's text starts, and that of the trailer with position -1.
extern std::vector<std::pair<std::size_t, int>>* text_marks;

// Back to the state at start.
void reset_codegen();

void generate_code();
void translate_instruction(int op, int v, int p);
void new_function(int p);
bool find_function(int p, int& pv, int& lv, int& retq, int& callq, int& rmax);
void record_rmax();
