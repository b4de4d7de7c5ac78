// The code generator's three walks over the icode: facts (label flags and
// one FunctionInfo row per function), analysis (the translation run once,
// silently, to learn each function's highest register), and writing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "base/observer.h"
#include "base/output.h"
#include "base/report.h"
#include "codegen/operands.h"
#include "codegen/problems.h"
#include "frontend/source.h"
#include "icode/code.h"

namespace compiler {

struct FunctionInfo {
    int loc;     // position of the function's Func, 0 for no row
    int pv;      // parameters
    int lv;      // other locals
    bool retq;   // the last return in code order is Ret1
    bool callq;  // the code holds a Call
    int rmax;    // highest register used, from the analysis pass
};

constexpr int function_capacity = 500;  // rows 1 .. 499

// Where each instruction's text starts in the assembly text: its output
// offset and position; the trailer's with position -1.
using TextMark = std::pair<std::size_t, int>;

class CodeGenerator {
public:
    // Errors are reported at `place`, the end of the source.
    CodeGenerator(base::Writer& out, base::Report& report, const base::ErrorPlace& place, const CodeBuffer& code,
                  SourceText& source)
        : out_(out), report_(report), place_(place), code_(code), source_(source), problems_(out, current_position_),
          operands_(out, report, problems_) {}
    CodeGenerator(const CodeGenerator&) = delete;
    CodeGenerator& operator=(const CodeGenerator&) = delete;

    // What a viewer asks for: the problems written, the start of each
    // instruction's text.
    void collect_problems(std::vector<ProblemNote>* notes) { problems_.collect_into(notes); }
    void collect_marks(std::vector<TextMark>* marks) { marks_ = marks; }

    // Who is told each pass and each instruction translated; nullptr for nobody.
    void set_observer(base::CompileObserver* observer) { observer_ = observer; }

    // Writes the assembly text.
    void generate_code();

    Operands& operands() { return operands_; }

    // The function whose Func is at `p`, or a row of zeros.
    const FunctionInfo& find_function(int p) const;
    void new_function(int p);

    // Translates the instruction at position p; returns the bytes of the
    // instructions after it that the translation took in as well (a Jz
    // joined to a comparison).
    int translate_instruction(int op, int v, int p);

private:
    enum class Pass { facts, analysis, writing };

    void walk(Pass pass);
    [[gnu::cold, gnu::noinline]] void tell_translation(int position, int op);
    void collect_facts(int op, int v);
    void write_instruction_head(int op, const std::array<int, 3>& operands, int count);
    const FunctionInfo* row_at(int p) const;
    FunctionInfo* row_at(int p) { return const_cast<FunctionInfo*>(static_cast<const CodeGenerator*>(this)->row_at(p)); }
    FunctionInfo* current_row();
    void mark_label(int target);
    void record_rmax();

    // Expression code (translate_expression.cpp).
    void translate_arith(int op);
    void translate_unary(int op);
    void translate_set();
    int translate_compare(int op);
    void write_inverse_jump(int op, const char* label);
    void write_arith_immediate(int op, int d, int l, const char* text);
    void write_arith_registers(int op, int d, int l, int r);
    void write_joined_branch(int op, int l, const char* right, int jz);
    void write_compare_value(int op, int l, const char* right, int d);
    void unknown_opcode();

    // Control flow, calls and frames (translate_control.cpp).
    void translate_jz(int target);
    void translate_call(int callee);
    void write_prologue(int p);
    void write_epilogue(int function);
    void translate_ret1(int function);
    void translate_print(int op);
    template <typename Use>
    void consume_operand(Use use);

    base::Writer& out_;
    base::Report& report_;
    const base::ErrorPlace& place_;
    const CodeBuffer& code_;
    SourceText& source_;
    Problems problems_;
    Operands operands_;
    std::vector<TextMark>* marks_ = nullptr;
    base::CompileObserver* observer_ = nullptr;
    base::GeneratorState state_before_{}, state_after_{};  // while an observer watches a translation
    std::size_t text_before_ = 0;
    int watched_position_ = 0;  // the translation not yet told, 0 for none
    int watched_op_ = 0;
    std::array<FunctionInfo, function_capacity> rows_;  // 1 .. count_, each written before it is read
    int count_ = 0;
    std::array<bool, base::code_capacity> label_flags_;  // cleared up to the code top before use
    int current_position_ = 0;
    int current_function_ = 0;
    Pass pass_ = Pass::facts;
};

}  // namespace compiler
