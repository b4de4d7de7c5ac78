// The facts that the compiler and both machines must agree on: the memory
// map of a compiled program and the object file's header words. Defined
// here once, below every other layer.
#pragma once

namespace base {

// Word-addressed memory of both machines.
constexpr int memory_words = 65536;

// The memory map of a compiled program.
constexpr int save_stack_start = 1000;  // register-save stack (the target's sp)
constexpr int globals_start = 2000;     // data address a lives at globals_start + a
constexpr int frames_start = 3000;      // frame stack (bp at start)

// The object file: a header of eight 16-bit words, high byte first.
constexpr int object_magic = 0x2DEF;
constexpr int object_version = 1;
constexpr int object_header_bytes = 16;

}  // namespace base
