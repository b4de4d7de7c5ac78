// The pass driver, the function table and the dispatch of one instruction
// to its translation. The analysis pass runs with the output muted, so the
// finished file holds exactly the text of the writing pass.
#include "codegen/passes.h"

#include <algorithm>

#include "codegen/asm.h"
#include "codegen/operands.h"
#include "codegen/translate.h"
#include "driver/diagnostics.h"
#include "driver/output.h"

FunctionTable functions;
std::array<std::uint8_t, code_capacity> label_flags;
int current_position = 0;
int current_function = 0;
int analysis_pass = 0;
std::vector<std::pair<int, std::string>>* problem_notes = nullptr;
std::vector<std::pair<std::size_t, int>>* text_marks = nullptr;

void note_problem(const char* text) {
    if (problem_notes == nullptr || output_muted) return;
    std::string note(text);
    if (!note.empty() && note.back() == '\n') note.pop_back();
    problem_notes->emplace_back(current_position, std::move(note));
}

constexpr char kJump[] = "   jmp always label_%d\n";
constexpr char kStop[] = "   trap  stop rz\n";
constexpr char kNotSupported[] = " ;; %s not support!\n";
// The instruction comment: "   ;; ---- %s " with the name, "%d " per
// operand, then the line end, written in one piece.
constexpr char kInstruction0[] = "   ;; ---- %s \n";
constexpr char kInstruction1[] = "   ;; ---- %s %d \n";
constexpr char kInstruction2[] = "   ;; ---- %s %d %d \n";
constexpr char kLabel[] = ":label_%d \n";

void reset_codegen() {
    functions.count = 0;  // rows past the count are never read
    current_position = 0;
    current_function = 0;
    analysis_pass = 0;
    reset_operands();
}

void new_function(int p) {
    ++functions.count;
    if (functions.count >= function_capacity) fatal_error("too many func, functab overflow");
    functions.rows[functions.count] =
        FunctionInfo{p, read_operand(p + 1), read_operand(p + 3), 0, 0, 0};
}

// The row whose loc is p, or nullptr. Rows are made in code order, so
// their locs ascend and a binary search finds the row.
static FunctionInfo* row_at(int p) {
    int low = 1, high = functions.count;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        FunctionInfo& row = functions.rows[middle];
        if (row.loc == p) return &row;
        if (row.loc < p) low = middle + 1;
        else high = middle - 1;
    }
    return nullptr;
}

bool find_function(int p, int& pv, int& lv, int& retq, int& callq, int& rmax) {
    const FunctionInfo* row = row_at(p);
    if (row == nullptr) return false;
    pv = row->pv;
    lv = row->lv;
    retq = row->retq;
    callq = row->callq;
    rmax = row->rmax;
    return true;
}

void record_rmax() {
    if (analysis_pass == 0) return;
    int next = current_position + 1;
    if (next < code_top() && code_byte(next) != Func) return;
    if (FunctionInfo* row = row_at(current_function)) row->rmax = running_rmax;
}

void translate_instruction(int op, int v, int p) {
    switch (op) {
    case Lit: case Lval: case Lvalg: case Rval: case Rvalg: push_operand(op, v, 0); break;
    case Fetch: case Minus: case Not: translate_unary(op); break;
    case Set: translate_set(); break;
    case Index: case Add: case Sub: case Mul: case Div: case And: case Or: translate_arith(op); break;
    case Lt: case Le: case Eq: case Ne: case Ge: case Gt: translate_compare(op); break;
    case Jmp: put<kJump>(v); break;
    case Jz: translate_jz(v); break;
    case Call: translate_call(v); break;
    case Func: write_prologue(p); break;
    case Ret0: write_epilogue(current_function); break;
    case Ret1: translate_ret1(current_function); break;
    case Stop: put<kStop>(); break;
    case Print: case Printch: translate_print(op); break;
    default:
        put<kNotSupported>(opcode_name(static_cast<std::uint8_t>(op)));
        note_problem((std::string(opcode_name(static_cast<std::uint8_t>(op))) + " not support!").c_str());
        break;
    }
}

// The row that the facts pass is filling, or nullptr before the first Func.
static FunctionInfo* current_row() {
    return functions.count > 0 ? &functions.rows[functions.count] : nullptr;
}

static void mark_label(int target) {
    if (target >= 0 && target < code_capacity) label_flags[target] = 1;
}

static void collect_facts(int op, int v) {
    FunctionInfo* row = current_row();
    switch (op) {
    case Jmp: case Jz: mark_label(v); break;
    case Call:
        mark_label(v);
        if (row != nullptr) row->callq = 1;
        break;
    case Func: new_function(current_position); break;
    case Ret0: if (row != nullptr) row->retq = 0; break;
    case Ret1: if (row != nullptr) row->retq = 1; break;
    default: break;
    }
}

// The comment lines and label line that precede an instruction's code.
static void write_instruction_head(int op, const std::array<int, 3>& operands, int count) {
    const char* name = opcode_name(static_cast<std::uint8_t>(op));
    if (count == 0) put<kInstruction0>(name);
    else if (count == 1) put<kInstruction1>(name, operands[1]);
    else put<kInstruction2>(name, operands[1], operands[2]);
    if (op == Set || op == Jz || op == Ret1) write_line_comment(code_buffer.line_map[current_position]);
    if (label_flags[current_position] != 0) put<kLabel>(current_position);
}

enum class Pass { facts, analysis, writing };

static void walk(Pass pass) {
    for (current_position = 1; current_position < code_top();) {
        int op = code_byte(current_position);
        std::array<int, 3> operands{};
        int count = decode_operands(current_position, operands);
        if (pass == Pass::facts) {
            collect_facts(op, operands[1]);
        } else {
            if (pass == Pass::writing) {
                if (text_marks != nullptr) text_marks->emplace_back(output_offset(), current_position);
                write_instruction_head(op, operands, count);
            }
            translate_instruction(op, operands[1], current_position);
        }
        current_position += opcode_size(static_cast<std::uint8_t>(op));
    }
}

void generate_code() {
    std::fill_n(label_flags.begin(), code_top(), std::uint8_t{0});
    walk(Pass::facts);
    analysis_pass = 1;
    output_muted = true;
    walk(Pass::analysis);
    output_muted = false;
    analysis_pass = 0;
    if (output_file != nullptr) std::rewind(output_file);
    write_header();
    walk(Pass::writing);
    if (text_marks != nullptr) text_marks->emplace_back(output_offset(), -1);
    write_trailer();
}
