// The pass driver, the function table and the dispatch of one instruction
// to its translation. The analysis pass runs with the output muted, so the
// finished file holds exactly the text of the writing pass.
#include "codegen/passes.h"

#include <algorithm>

#include "base/problem_texts.h"
#include "codegen/asm.h"

namespace compiler {

// An unconditional icode Jmp is written "jmp always" with one blank, while
// a Jz on the constant 0 (translate_control.cpp) is written "jmp  always"
// with two: the two templates differ on purpose, and the output keeps them
// apart.
constexpr char kJump[] = "   jmp always label_%d\n";
constexpr char kStop[] = "   trap  stop rz\n";
constexpr char kNotSupported[] = " ;; %s";  // and the problem text
// The instruction comment: "   ;; ---- %s " with the name, "%d " per
// operand, then the line end, written in one piece.
constexpr char kInstruction0[] = "   ;; ---- %s \n";
constexpr char kInstruction1[] = "   ;; ---- %s %d \n";
constexpr char kInstruction2[] = "   ;; ---- %s %d %d \n";
constexpr char kLabel[] = ":label_%d \n";

void CodeGenerator::new_function(int p) {
    ++count_;
    if (count_ >= function_capacity) report_.fail_at(place_, "too many func, functab overflow");
    rows_[static_cast<std::size_t>(count_)] = FunctionInfo{p, code_.operand(p + 1), code_.operand(p + 3), false, false, 0};
}

// The row whose loc is p, or nullptr. Rows are made in code order, so
// their locs ascend and a binary search finds the row.
const FunctionInfo* CodeGenerator::row_at(int p) const {
    int low = 1, high = count_;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        const FunctionInfo& row = rows_[static_cast<std::size_t>(middle)];
        if (row.loc == p) return &row;
        if (row.loc < p) low = middle + 1;
        else high = middle - 1;
    }
    return nullptr;
}

const FunctionInfo& CodeGenerator::find_function(int p) const {
    static const FunctionInfo none{0, 0, 0, false, false, 0};
    const FunctionInfo* row = row_at(p);
    return row != nullptr ? *row : none;
}

void CodeGenerator::record_rmax() {
    if (pass_ != Pass::analysis) return;
    int next = current_position_ + 1;
    if (next < code_.top() && code_.byte(next) != Func) return;
    if (FunctionInfo* row = row_at(current_function_)) row->rmax = operands_.running_rmax();
}

int CodeGenerator::translate_instruction(int op, int v, int p) {
    switch (op) {
    case Lit: case Lval: case Lvalg: case Rval: case Rvalg: operands_.push_operand(op, v); break;
    case Fetch: case Minus: case Not: translate_unary(op); break;
    case Set: translate_set(); break;
    case Index: case Add: case Sub: case Mul: case Div: case And: case Or: translate_arith(op); break;
    case Lt: case Le: case Eq: case Ne: case Ge: case Gt: return translate_compare(op);
    case Jmp: out_.put<kJump>(v); break;
    case Jz: translate_jz(v); break;
    case Call: translate_call(v); break;
    case Func: write_prologue(p); break;
    case Ret0: write_epilogue(current_function_); break;
    case Ret1: translate_ret1(current_function_); break;
    case Stop: out_.put<kStop>(); break;
    case Print: case Printch: translate_print(op); break;
    default: {
        const char* name = opcode_name(static_cast<std::uint8_t>(op));
        out_.put<kNotSupported>(name);
        out_.put<base::problem_not_supported>();
        problems_.note_unsupported(name);
        break;
    }
    }
    return 0;
}

// The row that the facts pass is filling, or nullptr before the first Func.
FunctionInfo* CodeGenerator::current_row() {
    return count_ > 0 ? &rows_[static_cast<std::size_t>(count_)] : nullptr;
}

void CodeGenerator::mark_label(int target) {
    if (target >= 0 && target < base::code_capacity) label_flags_[static_cast<std::size_t>(target)] = true;
}

void CodeGenerator::collect_facts(int op, int v) {
    FunctionInfo* row = current_row();
    switch (op) {
    case Jmp: case Jz: mark_label(v); break;
    case Call:
        mark_label(v);
        if (row != nullptr) row->callq = true;
        break;
    case Func: new_function(current_position_); break;
    case Ret0: if (row != nullptr) row->retq = false; break;
    case Ret1: if (row != nullptr) row->retq = true; break;
    default: break;
    }
}

// The comment lines and label line that precede an instruction's code.
void CodeGenerator::write_instruction_head(int op, const std::array<int, 3>& operands, int count) {
    const char* name = opcode_name(static_cast<std::uint8_t>(op));
    if (count == 0) out_.put<kInstruction0>(name);
    else if (count == 1) out_.put<kInstruction1>(name, operands[1]);
    else out_.put<kInstruction2>(name, operands[1], operands[2]);
    if (op == Set || op == Jz || op == Ret1) write_line_comment(out_, source_, code_.line_at(current_position_));
    if (label_flags_[static_cast<std::size_t>(current_position_)]) out_.put<kLabel>(current_position_);
}

// Between two translations: the one before told to the observer (its
// state after and its text are what stands now), the state before the
// instruction at `position` (0 at the end of the walk) kept.
void CodeGenerator::tell_translation(int position, int op) {
    if (watched_position_ != 0) {
        operands_.state(state_after_);
        observer_->translate(watched_position_, watched_op_, state_before_, state_after_, text_before_,
                             out_.offset());
    }
    watched_position_ = position;
    watched_op_ = op;
    if (position == 0) return;
    operands_.state(state_before_);
    text_before_ = out_.offset();
}

// The observer is told of each translation at the start of the next one
// and at the end, so that an unwatched walk pays one well-predicted test
// per instruction, on a value held for the whole walk.
void CodeGenerator::walk(Pass pass) {
    static constexpr const char* pass_names[] = {"facts", "analysis", "writing"};
    pass_ = pass;
    const bool watched = observer_ != nullptr && pass != Pass::facts;
    if (observer_ != nullptr) [[unlikely]]
        observer_->pass(pass_names[static_cast<int>(pass)]);
    for (current_position_ = 1; current_position_ < code_.top();) {
        int op = code_.byte(current_position_);
        std::array<int, 3> operands{};
        int count = code_.decode_operands(current_position_, operands);
        int taken = 0;
        if (pass == Pass::facts) {
            collect_facts(op, operands[1]);
        } else {
            if (watched) [[unlikely]]
                tell_translation(current_position_, op);
            if (pass == Pass::writing) {
                if (marks_ != nullptr) marks_->emplace_back(out_.offset(), current_position_);
                write_instruction_head(op, operands, count);
            }
            taken = translate_instruction(op, operands[1], current_position_);
        }
        current_position_ += opcode_size(static_cast<std::uint8_t>(op)) + taken;
    }
    if (watched) tell_translation(0, 0);
}

// The analysis pass runs with the output muted; the operand stack, the
// registers and the skip labels go on from it into the writing pass.
void CodeGenerator::generate_code() {
    std::fill_n(label_flags_.begin(), code_.top(), false);
    walk(Pass::facts);
    out_.set_muted(true);
    walk(Pass::analysis);
    out_.set_muted(false);
    write_header(out_);
    walk(Pass::writing);
    if (marks_ != nullptr) marks_->emplace_back(out_.offset(), -1);
    write_trailer(out_);
}

}  // namespace compiler
