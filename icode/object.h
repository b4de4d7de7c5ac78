// Writers of the object file (a 16-byte header of eight 16-bit words, then
// the code bytes) and of the listing (one line per instruction).
#pragma once

#include <cstdio>

constexpr int object_magic = 0x2DEF;
constexpr int object_version = 1;

void write_word(int v);
void write_object_header(std::FILE* file, int code_top, int data_top);
void write_object_code();
void write_listing();
