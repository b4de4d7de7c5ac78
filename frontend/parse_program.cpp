// Top of the parser: the start-up code, then top-level declarations. A
// top-level name followed by "(" defines a function; any other declares
// global scalars and arrays, which take data addresses in order.
#include <cstring>

#include "driver/diagnostics.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "icode/code.h"

std::uint32_t data_top = 1;
Name saved_name;
static int function_start = 0;  // position of the current function's Func
std::vector<FrameRecord>* frame_records = nullptr;

// A local's frame index k becomes its offset N - k + 1 below the frame
// pointer, N being the frame's size.
static void record_frame(int symbol, int parameters) {
    if (frame_records == nullptr) return;
    FrameRecord frame{symbol, parameters, {}};
    int size = symbols.local_count;
    for (int k = 1; k <= size; ++k)
        frame.locals.push_back(LocalRecord{get_symbol(local_base + k).name, size - k + 1});
    frame_records->push_back(std::move(frame));
}

void reset_parser() {
    data_top = 1;
    saved_name.fill('\0');
    function_start = 0;
}

std::uint32_t decimal_value(const char* digits) {
    std::uint32_t value = 0;
    for (const char* d = digits; *d >= '0' && *d <= '9'; ++d)
        value = value * 10u + static_cast<std::uint32_t>(*d - '0');
    return value;
}

int data_operand(std::int32_t addr) {
    return static_cast<int>(static_cast<std::uint32_t>(addr) & 0xFFFFu);
}

// program = { declaration } tkEOF
int parse_program() {
    declare_global("main", skFUNCTION, 0, 0);
    emit_op1(Call, 1);
    emit_op(Stop);
    next_token();
    while (parse_declaration() == 1) {
    }
    return token_kind == tkEOF ? 1 : 0;
}

// declaration = tkIDENTIFIER ( function-rest | variable-rest )
int parse_declaration() {
    if (token_kind != tkIDENTIFIER) return 0;
    cut_name(token_text.data(), saved_name);
    next_token();
    if (token_kind == tkLPAREN) parse_function_definition();
    else check_syntax(parse_variable_declaration());
    return 1;
}

// function-rest = tkLPAREN parameters tkRPAREN block
void parse_function_definition() {
    next_token();
    int n = parse_parameters();
    int s = function_symbol(saved_name.data(), n);
    set_symbol_addr(s, code_top());
    function_start = emit_op2(Func, n, 0);
    int p = code_top() - 2;
    expect_token(tkRPAREN, "missing tkRPAREN");
    next_token();
    check_syntax(parse_block());
    patch_operand(p, symbols.local_count - n);
    record_frame(s, n);
    finish_function();
}

// parameters = { tkIDENTIFIER [ tkCOMMA ] }
int parse_parameters() {
    int n = 0;
    while (token_kind == tkIDENTIFIER) {
        int found = 0;
        find_or_add_local(token_text.data(), found);
        if (found) fatal_error("duplicate formal parameters");
        next_token();
        ++n;
        if (token_kind == tkCOMMA) next_token();
    }
    return n;
}

// The rest of a variable list: { tkCOMMA tkIDENTIFIER item-rest } tkSEMICOLON
static int parse_variable_list_tail() {
    if (token_kind == tkCOMMA) {
        next_token();
        expect_token(tkIDENTIFIER, "missing tkIDENTIFIER");
        cut_name(token_text.data(), saved_name);
        next_token();
        check_syntax(parse_variable_declaration());
        return 1;
    }
    if (token_kind == tkSEMICOLON) {
        next_token();
        return 1;
    }
    return 0;
}

// variable-rest = [ tkLBRACKET tkNUMBER tkRBRACKET ] list-tail
int parse_variable_declaration() {
    if (token_kind == tkLBRACKET) {
        next_token();
        expect_token(tkNUMBER, "missing tkNUMBER");
        std::uint32_t size = decimal_value(token_text.data());
        next_token();
        expect_token(tkRBRACKET, "missing tkRBRACKET");
        declare_global(saved_name.data(), skARRAY, static_cast<std::int32_t>(data_top),
                       static_cast<std::int32_t>(size));
        data_top += size;
        next_token();
        check_syntax(parse_variable_list_tail());
        return 1;
    }
    declare_global(saved_name.data(), skSCALAR, static_cast<std::int32_t>(data_top), 1);
    data_top += 1;
    return parse_variable_list_tail();
}

// block = tkLBRACE statement-list tkRBRACE
int parse_block() {
    if (token_kind != tkLBRACE) return 0;
    next_token();
    parse_statement_list();
    expect_token(tkRBRACE, "missing tkRBRACE");
    next_token();
    return 1;
}

// 1 when a jump of the current function targets the end of its code.
static bool body_jumps_to_end() {
    int end = code_top();
    for (int q = function_start; q > 0 && q < end; q += opcode_size(code_byte(q))) {
        std::uint8_t op = code_byte(q);
        if ((op == Jmp || op == Jz) && read_operand(q + 1) == end) return true;
    }
    return false;
}

// Closes a function: a return unless the body ends with one that no jump
// passes, and an empty local scope for the next function.
void finish_function() {
    int last = code_buffer.last_opcode;
    if (last != Ret0 && last != Ret1) {
        emit_op(Ret0);
    } else if (body_jumps_to_end()) {
        if (last == Ret1) emit_op1(Lit, 0);
        emit_op(last == Ret1 ? Ret1 : Ret0);
    }
    clear_locals();
}
