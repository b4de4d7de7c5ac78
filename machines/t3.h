// The target-machine simulator: an assembly text as the compiler writes it
// (header, code lines, labels, comments, trailer) is decoded once into a
// vector of instruction records with their label targets resolved; a state
// (32 registers, flags, the index of the next instruction, memory, the step
// count, the output so far) is then changed one step at a time.
//
// Use:
//   machines::T3Program program;
//   machines::RunResult failed;
//   if (!machines::load_t3(text, "prog.t3", program, failed)) ... failed.status, failed.error
//   machines::T3State state;              // the machine at its start: all zero, pc 0
//   machines::Event e = machines::step_t3(program, state, machines::DEFAULT_STEP_LIMIT);
//   ... e is Event::none (an instruction ran), Event::output (it printed: the
//   new text is at the end of state.output), Event::stop or Event::error
//   (state.status and state.error hold the exit status and the error line);
//   after a stop or an error every further step reports the same again.
//   machines::T3State snapshot = state;   // a snapshot; `state = snapshot;` restores it
//
// Reading the state: state.reg[r] (r0 reads 0), state.flags(), state.pc (the
// index in program.code of the instruction the next step executes; the
// index program.code.size() - 1 is the end marker past the last
// instruction), state.memory, state.steps (instructions executed),
// state.stats, state.output. Of an instruction i: program.code[i].line is its
// line in the file, program.text[i] its text with single blanks, and
// program.source_line(i) the source line that the file's source-line
// comments give it (see SourceNote).
//
// Loading resolves every label it can; a jump to a label that no line defines
// is an error only when it is executed, so a program whose call of a never
// defined function is never reached still runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machines/machine.h"

namespace machines {

// Decoded operations: the ALU and jump operations one per operator and
// condition, so that a step dispatches once.
enum class T3Op : std::uint8_t {
    ld_imm, ld_mem, ld_abs, st,
    add, sub, mul, div, and_, or_, xor_,                 // rd = ra op rb
    add_imm, sub_imm, mul_imm, div_imm, and_imm, or_imm, xor_imm,  // rd = ra op value
    jmp_always, jmp_eq, jmp_neq, jmp_lt, jmp_le, jmp_gt, jmp_ge,
    jal, jr, print, printch, stop,
    undefined_jump,  // jmp to a label no line defines: an error when its condition holds
    undefined_call,  // jal to a label no line defines: an error when executed
    past_end,        // the end marker after the last instruction
};

// The register slot that takes what instructions write into rz.
constexpr std::uint8_t rz_sink = 32;

// 32 bytes, so that the index of a record and its address are a shift apart.
struct alignas(32) T3Instruction {
    T3Op op = T3Op::stop;
    Cond cond = Cond::always;  // jmp and undefined_jump: its condition
    std::uint8_t rd = 0;       // destination: ld, alu, jal (rz_sink for rz)
    std::uint8_t ra = 0;       // first source: alu; base: ld_mem, st; jr; print, printch
    std::uint8_t rb = 0;       // second source: alu; stored register: st
    std::int32_t value = 0;    // immediate, displacement or absolute address; jal: the index after it
    std::uint32_t target = 0;  // jmp, jal: index of the instruction at the label
    std::int32_t line = 0;     // line of the file, from 1
};

// The source line of an instruction as the file's comments tell it. The
// compiler writes a source-line comment (`;; ---- 12: text`) only in the
// groups of assignments, conditional jumps and value returns (a group being
// the lines from one instruction comment `;; ---- Name ...` to the next); an
// instruction of another group is only known to come after the nearest
// source-line comment above it.
struct SourceNote {
    enum class Kind : std::uint8_t { none, own, after };
    Kind kind = Kind::none;  // none: no source-line comment above it
    int line = 0;            // the source line
    std::string text;        // its text, without its indentation
};

struct T3Program {
    std::vector<T3Instruction> code;  // the instructions, then the end marker (past_end)
    std::vector<std::string> text;    // per instruction: mnemonic and operands, single blanks
    std::vector<std::string> label;   // per instruction: the label a jmp or jal names
    std::vector<int> note;            // per instruction: its row of notes (0: none)
    std::vector<SourceNote> notes;    // row 0 is the empty note
    int end_line = 0;                 // line of the closing .e
    std::string name;                 // the file name that messages show

    // The source line of instruction i (the end marker: that of the last one).
    const SourceNote& source_line(std::size_t i) const;
    std::size_t instruction_count() const { return code.size() - 1; }
};

struct T3State {
    // reg[0] to reg[31]; reg[0] stays 0, what is written into rz goes into
    // reg[rz_sink], which no instruction reads.
    std::array<std::int32_t, 33> reg{};
    // (the steps apart from the pc: a single step writes both, each with a
    // plain add, where side by side the compiler pairs them in a vector)
    std::uint64_t steps = 0;     // instructions executed
    // The flags are kept as the last ALU result and its overflow.
    std::int32_t flag_result = 1;
    bool flag_overflow = false;
    std::size_t pc = 0;          // index of the instruction the next step executes
    Stats stats;                 // loads, stores and calls (instructions: see steps)
    std::string output;          // what the program printed
    Event end = Event::none;     // stop or error once the run is over
    int status = status_stopped;
    std::string error;           // the error line, without its line end
    std::vector<std::int32_t> memory = std::vector<std::int32_t>(base::memory_words, 0);

    Flags flags() const { return Flags{flag_result == 0, flag_result < 0, flag_overflow}; }
};

// Reads `text`; on failure sets result.status and result.error and returns
// false. `name` is the file name that messages show.
bool load_t3(std::string_view text, std::string_view name, T3Program& program, RunResult& result);

// One step. `step_limit` 0 means no limit; when state.steps has reached it,
// the step ends the run with the step limit error. With `change`, what the
// instruction changed is appended to it as the trace shows it
// ("r1=5 flags=---", "[3001]=5", "-> line 19", "out \"5\"", "stop").
Event step_t3(const T3Program& program, T3State& state, std::uint64_t step_limit,
              std::string* change = nullptr);

// Runs a loaded program from the state to its end (the command-line loop).
void run_t3(const T3Program& program, T3State& state, const RunOptions& options, RunResult& result);

// Loads and runs from the start.
RunResult run_t3_text(std::string_view text, std::string_view name, const RunOptions& options);

// "rz", "r1" ... "r27", "retv", "bp", "rads", "sp" (base::register_name).
std::string register_name(int r);

// The machine as the loop skeleton of machine.h sees it.
struct T3Machine {
    using Program = T3Program;
    using State = T3State;
    template <bool Trace>
    static Event execute(const Program& p, State& s, std::uint64_t budget, std::string* change);
    // The instruction at state.pc alone (the run not over, its step limit
    // not reached): the cheap entry of a viewer's single step.
    static Event step_one(const Program& p, State& s);
    // The function step_one calls for the instruction at index pc: a small
    // function per operation (its body alone), fixed at load, so a caller
    // may keep it per pc.
    using StepOne = Event (*)(const Program& p, State& s);
    static StepOne step_entry(const Program& p, std::size_t pc);
    static void fail_step_limit(const Program& p, State& s);
    // Writes "  line  instruction  changes", after a line naming the source
    // line whenever it differs from that of the instruction traced before.
    struct Tracer {
        int last_note = 0;
        void write(std::FILE* trace, const Program& p, std::size_t at, const std::string& change);
    };
};

}  // namespace machines
