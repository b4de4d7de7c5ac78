// Fuzz target, structure-aware: the bytes become a valid program (see
// program_generator.h), which goes through the whole compile in memory
// (compiler::compile_source) with its three outputs checked, and once more
// watched by the trace's recorder, which must not change the result. For
// half of the inputs (by the last byte) both run tools
// then run the outputs with a small step limit, so that they too see the
// compiler's real output and not only arbitrary bytes (when they are built
// in, FUZZ_WITH_MACHINES), and where the two outputs are the same program
// both runs must agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "base/problem_texts.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/program_generator.h"
#ifdef FUZZ_WITH_MACHINES
#include "machines/icode_machine.h"
#include "machines/t3.h"
#endif


// Nothing to prepare: the compile runs in memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

#ifdef FUZZ_WITH_MACHINES
namespace {

bool has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// Whether the code generator wrote a line in place of code somewhere.
bool untranslated(const std::string& t3) {
    for (const base::ProblemText& p : base::problem_texts)
        if (p.place == base::ProblemPlace::assembly_line && has(t3, p.text)) return true;
    return false;
}

// Whether the icode keeps the code generator's operand stack in step with
// the icode machine's value stack: the operand stack lives across the whole
// code in code order and is emptied only by Set, so the two stacks agree
// only where every statement leaves both empty. That holds when, walking the
// code in order, each Set finds exactly its two operands, each Jz, Ret1,
// Print and Printch exactly its one, each Ret0, Jmp, Func and Stop none, and
// each Call a defined callee with enough arguments (a call statement of a
// function that returns a value leaves that value behind, and fails the
// next test).
bool stacks_in_step(const std::string& object) {
    if (object.size() < 16) return false;
    const auto* code = reinterpret_cast<const unsigned char*>(object.data()) + 15;  // code[p], p from 1
    int top = static_cast<int>(object.size()) - 15;
    auto size_of = [](int op) { return op <= 4 || (op >= 8 && op <= 10) ? 3 : op == 11 ? 5 : 1; };
    auto operand = [&](int p) { return p + 1 < top ? code[p] * 256 + code[p + 1] : -1; };
    // Each function's parameters and whether its last return gives a value.
    std::vector<int> params(static_cast<std::size_t>(top) + 1, -1), returns(static_cast<std::size_t>(top) + 1, 0);
    int current = 0;
    for (int p = 1; p < top; p += size_of(code[p])) {
        int op = code[p];
        if (op == 11) {
            current = p;
            params[static_cast<std::size_t>(p)] = operand(p + 1);
        } else if ((op == 13 || op == 14) && current != 0) {
            returns[static_cast<std::size_t>(current)] = op == 14 ? 1 : 0;
        }
    }
    int depth = 0;
    for (int p = 1; p < top; p += size_of(code[p])) {
        int op = code[p];
        int before = depth;
        if (op <= 4) {
            ++depth;
        } else if (op == 5 || op == 20 || op == 21) {  // Fetch, Minus, Not
            if (depth < 1) return false;
        } else if (op == 7 || (op >= 16 && op <= 29 && op != 20 && op != 21)) {
            if (depth < 2) return false;
            --depth;
        } else if (op == 6) {  // Set
            if (before != 2) return false;
            depth = 0;
        } else if (op == 9 || op == 14 || op == 30 || op == 31) {  // Jz, Ret1, Print, Printch
            if (before != 1) return false;
            depth = 0;
        } else if (op == 8 || op == 11 || op == 13 || op == 15) {  // Jmp, Func, Ret0, Stop
            if (before != 0) return false;
        } else if (op == 10) {  // Call
            int target = operand(p + 1);
            if (target <= 0 || target >= top || params[static_cast<std::size_t>(target)] < 0) return false;
            int pv = params[static_cast<std::size_t>(target)];
            if (depth < pv) return false;
            depth = depth - pv + returns[static_cast<std::size_t>(target)];
        } else {
            return false;
        }
    }
    return depth == 0;
}

// Runs both outputs. When the compile reported nothing (no register
// exhaustion), the assembly text holds none of the code generator's own
// diagnostics and the operand stack stays in step with the icode machine's
// stack, the assembly text and the icode are the same program, and both
// machines must end alike and print the same, unless a step limit cut one
// of them short.
void run_both(const compiler::Result& compiled) {
    machines::RunOptions options;
    options.step_limit = 5000;
    const std::string& messages = compiled.stdout_text;
    const std::string& t3 = compiled.t3.bytes;
    machines::RunResult target = machines::run_t3_text(t3, "prog.t3", options);
    const std::string& out = compiled.out.bytes;
    machines::RunResult icode = machines::run_icode_bytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()), "prog.out",
        options);
    bool comparable = messages.empty() && !untranslated(t3) && stacks_in_step(out) &&
                      target.status != machines::status_step_limit && icode.status != machines::status_step_limit;
    if (comparable && (target.status != icode.status || target.output != icode.output)) {
        std::fprintf(stderr, "the machines disagree: t3run status %d (%s), icoderun status %d (%s)\n", target.status,
                     target.error.c_str(), icode.status, icode.error.c_str());
        std::abort();
    }
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string program = fuzz::generate_program(data, size);
    compiler::Result compiled =
        fuzz::compile_in_memory_and_check(reinterpret_cast<const std::uint8_t*>(program.data()), program.size());
#ifdef FUZZ_WITH_MACHINES
    if (compiled.status == 0 && size > 0 && (data[size - 1] & 1) != 0) run_both(compiled);
#else
    (void)compiled;
#endif
    return 0;
}
