// The lexer. Characters are classified by a 256-entry table; operators
// and keywords are recognised by their first character, then names,
// numbers and strings by class. Keywords are tried first and given up
// when the word goes on, so "ifx" is a name.
#include "frontend/lexer.h"

#include <cstring>

#include "driver/diagnostics.h"
#include "frontend/source.h"
#include "icode/code.h"

std::array<std::uint8_t, 256> char_class;
int token_kind = tkNONE;
std::array<char, token_text_capacity> token_text;
int token_start = 0;

static_assert(line_capacity <= 65535, "the code buffer keeps source lines in 16 bits");

constexpr char kEmptyToken[] = "lex error token length = 0\n";
constexpr char kLongToken[] = "error token too long > 256 char\n";

void reset_lexer() {
    token_kind = tkNONE;
    token_text.fill('\0');
    token_start = 0;
}

void init_char_classes() {
    char_class.fill(ccBLANK);
    for (int c = 33; c <= 127; ++c) char_class[c] = ccOTHER;
    for (int c = '0'; c <= '9'; ++c) char_class[c] = ccDIGIT;
    for (int c = 'A'; c <= 'Z'; ++c) char_class[c] = ccLETTER;
    for (int c = 'a'; c <= 'z'; ++c) char_class[c] = ccLETTER;
    char_class['_'] = ccLETTER;
    char_class['"'] = ccQUOTE;
    char_class[end_marker] = ccOTHER;
}

int is_digit(std::uint8_t c) { return char_class[c] == ccDIGIT ? 1 : 0; }

int is_alnum(std::uint8_t c) { return char_class[c] == ccLETTER || char_class[c] == ccDIGIT ? 1 : 0; }

void skip_blanks() {
    for (;;) {
        while (char_class[current_char] == ccBLANK) {
            if (current_char == '\n') start_line();
            code_line = line_number;
            advance();
        }
        if (current_char != '/') return;
        advance();
        if (current_char != '/') {
            step_back();
            return;
        }
        while (current_char != '\n' && current_char != end_marker) advance();
    }
}

void copy_token_text(int from, int to) {
    int length = to - from;
    if (length <= 0) fatal_plain("%s", kEmptyToken);
    if (length > token_text_capacity - 1) fatal_plain("%s", kLongToken);
    std::memcpy(token_text.data(), &source.text[from], static_cast<std::size_t>(length));
    token_text[length] = '\0';
}

void finish_token(int kind, int length) {
    token_kind = kind;
    set_position(token_start + length);
}

// An operator that may be followed by `second`: `doubled` when it is.
static void finish_pair(char second, int doubled, int single) {
    advance();
    if (current_char == static_cast<std::uint8_t>(second)) finish_token(doubled, 2);
    else finish_token(single, 1);
}

// A keyword whose first letter is current: 1 when the whole word follows
// and no letter or digit continues it.
static int finish_keyword(const char* word, int kind) {
    int length = static_cast<int>(std::strlen(word));
    for (int i = 1; i < length; ++i) {
        advance();
        if (current_char != static_cast<std::uint8_t>(word[i])) return 0;
    }
    advance();
    if (is_alnum(current_char)) return 0;
    finish_token(kind, length);
    return 1;
}

int scan_operator() {
    switch (current_char) {
    case '*': finish_token(tkSTAR, 1); return 1;
    case '/': finish_token(tkSLASH, 1); return 1;
    case '-': finish_token(tkMINUS, 1); return 1;
    case '+': finish_token(tkPLUS, 1); return 1;
    case ',': finish_token(tkCOMMA, 1); return 1;
    case ';': finish_token(tkSEMICOLON, 1); return 1;
    case '(': finish_token(tkLPAREN, 1); return 1;
    case ')': finish_token(tkRPAREN, 1); return 1;
    case '[': finish_token(tkLBRACKET, 1); return 1;
    case ']': finish_token(tkRBRACKET, 1); return 1;
    case '{': finish_token(tkLBRACE, 1); return 1;
    case '}': finish_token(tkRBRACE, 1); return 1;
    case '=': finish_pair('=', tkEQEQ, tkEQ); return 1;
    case '&': finish_pair('&', tkANDAND, tkAMP); return 1;
    case '|': finish_pair('|', tkOROR, tkBAR); return 1;
    case '!': finish_pair('=', tkNE, tkNOT); return 1;
    case '<': finish_pair('=', tkLE, tkLT); return 1;
    case '>': finish_pair('=', tkGE, tkGT); return 1;
    case 'i': return finish_keyword("if", tkIF);
    case 'e': return finish_keyword("else", tkELSE);
    case 'w': return finish_keyword("while", tkWHILE);
    case 'r': return finish_keyword("return", tkRETURN);
    case 'p': return finish_keyword("print", tkPRINT);
    default: return 0;
    }
}

// A string: everything up to the closing quote or the end marker; line
// ends inside it are counted.
static void scan_string() {
    do {
        advance();
        if (current_char == '\n') start_line();
    } while (current_char != '"' && current_char != end_marker);
    copy_token_text(token_start + 1, source.cur_pos);
    advance();
    token_kind = tkSTRING;
}

void next_token() {
    skip_blanks();
    if (current_char == end_marker) {
        token_kind = tkEOF;
        return;
    }
    token_start = source.cur_pos;
    if (scan_operator() == 1) return;
    set_position(token_start);
    switch (char_class[current_char]) {
    case ccLETTER:
        while (is_alnum(current_char)) advance();
        copy_token_text(token_start, source.cur_pos);
        token_kind = tkIDENTIFIER;
        break;
    case ccDIGIT:
        while (is_digit(current_char)) advance();
        copy_token_text(token_start, source.cur_pos);
        token_kind = tkNUMBER;
        break;
    case ccQUOTE:
        scan_string();
        break;
    default:
        token_kind = tkUNKNOWN;
        break;
    }
}
