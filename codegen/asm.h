// The frame of the assembly file: header, trailer, source-line comments,
// and the target machine's register numbers and memory map.
#pragma once

constexpr int SP_INIT = 1000;      // register-save stack
constexpr int GLOBAL_BASE = 2000;  // data address a lives at GLOBAL_BASE + a
constexpr int BP_INIT = 3000;      // frame stack

constexpr int REG_RZ = 0;
constexpr int REG_RETV = 28;
constexpr int REG_BP = 29;
constexpr int REG_RADS = 30;
constexpr int REG_SP = 31;

void write_header();
void write_trailer();

// "   ;; ---- N: text" for source line `line`.
void write_line_comment(int line);
