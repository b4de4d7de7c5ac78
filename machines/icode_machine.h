// The icode machine: an object file (16-byte header, then the code bytes;
// the byte of code position p is at file offset 15 + p) is decoded once into
// one instruction record per instruction, in code order, with jump and call
// targets, frame sizes and the rows of the functions resolved; a state (the
// operand stack, the
// frames, bp, rads, retv, memory, the position, the step count, the output
// so far) is then changed one step at a time from position 1, on the same
// memory map as the target machine.
//
// Use:
//   machines::IcodeProgram program;
//   machines::RunResult failed;
//   if (!machines::load_icode(bytes, "prog.out", program, failed)) ... failed.status, failed.error
//   machines::IcodeState state;           // the machine at its start: position 1, bp 3000
//   machines::Event e = machines::step_icode(program, state, machines::DEFAULT_STEP_LIMIT);
//   ... e is Event::none, Event::output (the new text is at the end of
//   state.output), Event::stop or Event::error (state.status, state.error);
//   after a stop or an error every further step reports the same again.
//   machines::IcodeState snapshot = state;  // a snapshot; `state = snapshot;` restores it
//
// Reading the state: state.pc (the code position the next step executes),
// state.stack() (the operand stack, bottom first), state.frames() (a view
// of the frame rows, one per active call, innermost last), state.base
// (where the running function's part of the stack begins), state.bp,
// state.rads, state.retv, state.memory, state.steps, state.stats,
// state.output. To put the machine at another position by hand, set
// state.pc and state.record = -1. A copy holds the whole memory (256 KiB),
// the stack's words and the frame rows; a viewer
// stepping backwards keeps one every few thousand steps and replays from
// the nearest. The instruction at a
// position p: program.code[p] is its opcode byte (icode/opcodes.h), its
// operands follow; program.owner_of(p) is the row in program.functions of
// the function whose code holds it. The source line of a position is not in
// the object file; the compiler's listing gives it.
//
// Frames are laid out as the compiled code lays them out, so addresses of
// locals and globals are the same on both machines: a Call stores argument j
// at the caller's bp + j, a Func moves bp up by pv + lv + 1 and, in a function
// that calls others, keeps the return position in the word at bp; a local
// with frame offset f lives at bp - f.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machines/machine.h"

namespace machines {

// One function of the code, found by a walk in code order as the code
// generator's first pass finds it.
struct IcodeFunction {
    int loc = 0;     // position of its Func
    int pv = 0;      // parameters
    int lv = 0;      // other locals
    bool retq = false;   // its last return instruction in code order is Ret1
    bool callq = false;  // its code holds a Call
};

// Decoded operations: one per opcode, the returns and Func split by whether
// the function keeps its return position in its frame, the calls that
// cannot go anywhere decided at load, and the positions where no
// instruction starts.
enum class IcodeOp : std::uint8_t {
    lit, lval, lvalg, rval, rvalg, fetch, set, index,
    jmp, jz, call, func, func_save, undef, ret0, ret0_save, ret1, ret1_save, stop,
    add, sub, mul, div, minus, not_, and_, or_,
    lt, le, eq, ne, ge, gt, print, printch,
    call_undefined,  // Call 0: a function that is never defined
    call_nowhere,    // Call q where q holds no Func
    nowhere,         // no instruction starts at this position
    fell_off,        // the end, reached by running past the last instruction
    call_value,      // Call of a function whose result the call pushes (its retq)
    call_one,        // call and call_value of a function with one parameter
    call_one_value,
};

// A Call that goes to a Func the load found: one that makes a frame when
// it is executed (the other calls always fail).
constexpr bool is_call(IcodeOp op) {
    return op == IcodeOp::call || op == IcodeOp::call_value || op == IcodeOp::call_one ||
           op == IcodeOp::call_one_value;
}
constexpr bool is_return(IcodeOp op) {
    return op == IcodeOp::ret0 || op == IcodeOp::ret0_save || op == IcodeOp::ret1 || op == IcodeOp::ret1_save;
}

struct IcodeInstruction {
    const void* go = nullptr;  // where the interpreter's code for op begins (set at load)
    IcodeOp op = IcodeOp::nowhere;
    // Records from this one to the end of its run (the next jump, call,
    // return or stop, or the end record), this one included.
    std::uint16_t run = 1;
    std::int32_t a = 0;     // the operand; Func, Ret: the frame size pv + lv + 1; Call: the pv of the callee
    std::int32_t link = 0;  // Jmp, Jz, Call: bytes from this record to that of the target
    std::int32_t pos = 0;   // its code position
    // A Jmp or Jz: `back` is the index of its target's record. A Call that
    // goes to a Func, resolved for its frame row: the record after it
    // (`back`), its callee's position, the position after it (rads), and the
    // highest bp for which all its arguments' words bp + 1 .. bp + pv are in
    // memory.
    std::int32_t back = 0;
    std::int32_t callee = 0;
    std::int32_t rads = 0;
    std::uint32_t bp_most = 0;
};
static_assert(sizeof(IcodeInstruction) == sizeof(void*) + 32, "a record is its code address and eight words");

struct IcodeProgram {
    std::vector<std::uint8_t> code;  // code[p] is the byte of position p; code[0] unused
    int code_top = 1;                // one more than the number of code bytes
    int data_top = 1;
    // The instructions in code order, the end record that the last one runs
    // into, then one record per position that a jump names where no
    // instruction starts.
    std::vector<IcodeInstruction> records;
    std::vector<std::int32_t> record_at;  // per position: the record of the instruction there, or -1
    std::vector<int> owner;               // per position: the row of the function the code belongs to (0: none)
    std::vector<IcodeFunction> functions;  // row 0 stands for the code before the first Func
    int last_start = 0;                    // position of the last instruction (0: no code)
    // The most words that the instructions from one record to the next jump,
    // call or return can push, plus two: the interpreter keeps at least this
    // much room above the stack's top whenever control lands on a record, so
    // the pushes between need no check (and floor + 2 stays in the words).
    std::size_t push_room = 2;
    std::string name;                      // the file name that messages show

    bool starts_at(int p) const;  // an instruction starts at position p
    int owner_of(int p) const;    // row of the function the code at p belongs to
};

// One active call; 32 bytes, so that the rows' count and a row's place
// need no division or multiplication.
struct alignas(32) IcodeFrame {
    std::size_t saved_base;  // the caller's part of the operand stack begins here
    std::int32_t callee;     // position of the called function's Func
    bool pushes;             // its return pushes retv (the callee's retq)
    std::int32_t back = -1;  // the record after the Call, where a return to its position goes on
};

struct IcodeState {
    std::int32_t pc = 1;       // the code position the next step executes
    std::int32_t jumped_from = 0;  // position of the last instruction that jumped (0: none)
    std::int32_t record = -1;  // the record at pc; -1: the next step looks pc up
    std::int32_t bp = base::frames_start, rads = 0, retv = 0;
    std::uint64_t steps = 0;   // instructions executed
    Stats stats;               // loads, stores and calls (instructions: see steps)
    std::string output;        // what the program printed
    Event end = Event::none;   // stop or error once the run is over
    int status = status_stopped;
    std::string error;         // the error line, without its line end
    // The operand stack: its words are stack_words[0 .. depth); the vector
    // only grows (its size is the room the stack has).
    std::vector<std::int32_t> stack_words = std::vector<std::int32_t>(64, 0);
    std::size_t depth = 0;
    std::size_t base = 0;      // the running function's part of the stack begins here
    // The frames: one per active call, innermost last, in frame_rows[0 ..
    // frame_count); the vector only grows. frames() is the view of them.
    std::vector<IcodeFrame> frame_rows = std::vector<IcodeFrame>(16);
    std::size_t frame_count = 0;
    std::vector<std::int32_t> memory = std::vector<std::int32_t>(base::memory_words, 0);

    std::span<const std::int32_t> stack() const { return {stack_words.data(), depth}; }
    std::span<const IcodeFrame> frames() const { return {frame_rows.data(), frame_count}; }
};

// Checks the header and decodes the code; on failure sets result.status and
// result.error and returns false.
bool load_icode(std::span<const std::uint8_t> bytes, std::string_view name, IcodeProgram& program,
                RunResult& result);

// One step. `step_limit` 0 means no limit; when state.steps has reached it,
// the step ends the run with the step limit error. With `change`, what the
// instruction changed is appended to it as the trace shows it ("push 5",
// "[3001]=5", "rads=4 -> 5", "bp=3000 -> 4", "out \"5\"", "stop").
Event step_icode(const IcodeProgram& program, IcodeState& state, std::uint64_t step_limit,
                 std::string* change = nullptr);

// Runs a loaded program from the state to its end (the command-line loop).
void run_icode(const IcodeProgram& program, IcodeState& state, const RunOptions& options,
               RunResult& result);

// Loads and runs from the start.
RunResult run_icode_bytes(std::span<const std::uint8_t> bytes, std::string_view name,
                          const RunOptions& options);

// The machine as the loop skeleton of machine.h sees it.
struct IcodeMachine {
    using Program = IcodeProgram;
    using State = IcodeState;
    template <bool Trace>
    static Event execute(const Program& p, State& s, std::uint64_t budget, std::string* change);
    // The instruction at state.pc alone (the run not over, its step limit
    // not reached): the cheap entry of a viewer's single step. It keeps
    // state.record, so that the next one needs no look-up.
    static Event step_one(const Program& p, State& s);
    // The function step_one calls for the instruction at position pc, for a
    // state at pc whose record is pc's or -1: a small function per
    // operation (its body alone), fixed at load, so a caller may keep it
    // per position.
    using StepOne = Event (*)(const Program& p, State& s);
    static StepOne step_entry(const Program& p, std::size_t pc);
    static void fail_step_limit(const Program& p, State& s);
    // Writes "  position  instruction operands  changes".
    struct Tracer {
        void write(std::FILE* trace, const Program& p, std::int32_t at, const std::string& change);
    };
};

}  // namespace machines
