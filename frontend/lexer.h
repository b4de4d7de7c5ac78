// The lexer: turns the source text into tokens on demand, one token of
// lookahead, skipping blanks and "//" comments and counting lines.
#pragma once

#include <array>
#include <cstdint>

enum CharClass : std::uint8_t { ccBLANK = 0, ccLETTER = 1, ccDIGIT = 2, ccQUOTE = 3, ccOTHER = 4 };

enum TokenKind : int {
    tkNONE = 0,
    tkIDENTIFIER = 10, tkNUMBER = 11, tkSTRING = 12, tkEOF = 13, tkUNKNOWN = 15,
    tkSTAR = 50, tkSLASH = 51, tkMINUS = 52, tkPLUS = 53,
    tkEQ = 54, tkEQEQ = 55, tkAMP = 56, tkANDAND = 57, tkBAR = 58, tkOROR = 59,
    tkNOT = 60, tkNE = 61, tkLT = 62, tkLE = 63, tkGT = 64, tkGE = 65,
    tkCOMMA = 66, tkSEMICOLON = 67, tkLPAREN = 68, tkRPAREN = 69,
    tkLBRACKET = 70, tkRBRACKET = 71, tkLBRACE = 72, tkRBRACE = 73,
    tkIF = 74, tkELSE = 75, tkWHILE = 76, tkRETURN = 77, tkPRINT = 78,
};

constexpr int token_text_capacity = 256;  // 255 characters and the NUL

extern std::array<std::uint8_t, 256> char_class;
extern int token_kind;
extern std::array<char, token_text_capacity> token_text;
extern int token_start;

// Forgets the current token and its text.
void reset_lexer();

void init_char_classes();
int is_digit(std::uint8_t c);
int is_alnum(std::uint8_t c);

// Skips blanks and comments up to the next token or the end marker.
void skip_blanks();

// Copies text[from .. to - 1] into token_text; ends the compile when that
// text is empty or longer than 255 characters.
void copy_token_text(int from, int to);

// Completes an operator or keyword token of `length` characters.
void finish_token(int kind, int length);

// 1 when an operator or keyword starts at the current character.
int scan_operator();

// Reads the next token into token_kind (and token_text for names,
// numbers and strings).
void next_token();
