// What the two run tools share: the memory map, the 32-bit word arithmetic
// with its flags, the exit statuses, the run options and results, and the
// sink that receives a program's printed output.
//
// Both machines are pure functions of their input: load a text or the bytes
// of an object file, run it, hand back the status, the output and at most one
// error line. The command-line mains (cli.cpp) only read files and print.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace machines {

// Word-addressed memory, zero at start.
constexpr int MEMORY_WORDS = 65536;
// The memory map of a compiled program.
constexpr int SP_INIT = 1000;
constexpr int GLOBAL_BASE = 2000;
constexpr int BP_INIT = 3000;

// Default number of instructions a run may execute before it is stopped.
constexpr std::uint64_t DEFAULT_STEP_LIMIT = 50'000'000;

// Exit statuses; each error has its own. The same error has the same status
// on both machines (a call of a never defined function is the icode
// machine's form of the simulator's jump to an undefined label).
enum Status : int {
    status_stopped = 0,           // the program ended with its stop
    status_usage = 1,             // bad command line
    status_cannot_open = 2,       // the file cannot be opened or read
    status_bad_line = 3,          // a line of the assembly text cannot be read
    status_bad_object = 4,        // the object file is malformed
    status_undefined = 5,         // jump to an undefined label / call of an undefined function
    status_division_by_zero = 6,  // div with a zero divisor
    status_bad_address = 7,       // a memory word outside memory
    status_step_limit = 8,        // the step limit was reached
    status_stack_empty = 9,       // icode: a pop from an empty stack
    status_bad_jump = 10,         // control went where no instruction is
};

struct Stats {
    std::uint64_t instructions = 0;  // instructions executed
    std::uint64_t loads = 0;         // words read from memory
    std::uint64_t stores = 0;        // words written to memory
    std::uint64_t calls = 0;         // jal / Call executed
};

struct RunOptions {
    std::uint64_t step_limit = DEFAULT_STEP_LIMIT;  // 0: no limit
    std::FILE* out = nullptr;    // program output goes here; nullptr: into RunResult::output
    std::FILE* trace = nullptr;  // one line per executed instruction; nullptr: no trace
};

struct RunResult {
    int status = status_stopped;
    std::string output;  // the program's output, when RunOptions::out is nullptr
    std::string error;   // one line without its line end, empty when the program stopped
    Stats stats;
};

// Receives what the program prints, either into a file as it comes or into a
// string. `echo` collects the text of the current instruction for the trace.
class Output {
public:
    Output(std::FILE* file, std::string& text) : file_(file), text_(text) {}
    void number(std::int32_t v);
    void character(std::uint8_t c);
    void flush() const {
        if (file_) std::fflush(file_);
    }
    std::string echo;  // the text of the last print, for the trace line
    bool keep_echo = false;

private:
    void put(const char* s, std::size_t n);
    std::FILE* file_;
    std::string& text_;
};

// Wrapping 32-bit arithmetic; the flags word holds zero, negative, overflow.
struct Flags {
    bool z = false, n = false, v = false;
};

inline std::int32_t wrap(std::int64_t x) {
    // conversion from unsigned to signed is modular since C++20
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// The operations of `add sub mul and or xor` (div is checked by the caller).
enum class AluOp { add, sub, mul, div, and_, or_, xor_ };

// Computes a op b with wrapping and sets the flags from the result; only add
// and sub can set overflow. `b` must not be 0 for div.
std::int32_t alu(AluOp op, std::int32_t a, std::int32_t b, Flags& flags);

// The seven jump conditions.
enum class Cond : std::uint8_t { always, eq, neq, lt, le, gt, ge };
bool condition_holds(Cond c, const Flags& f);

// Formats `"text"` with C escapes for the trace.
std::string quoted(const std::string& s);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace machines
