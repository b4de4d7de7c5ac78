// The lexer: turns the source text into tokens on demand, one token of
// lookahead, skipping blanks and "//" comments and counting lines. It is
// also where the errors of the front end are placed: its current line and
// token text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/observer.h"
#include "base/report.h"
#include "frontend/source.h"

namespace compiler {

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

// The name of token kind `kind` as the code spells it ("tkIDENTIFIER"),
// "tkNONE" for a number that is no token kind.
constexpr const char* token_name(int kind) {
    switch (kind) {
    case tkIDENTIFIER: return "tkIDENTIFIER"; case tkNUMBER: return "tkNUMBER"; case tkSTRING: return "tkSTRING";
    case tkEOF: return "tkEOF"; case tkUNKNOWN: return "tkUNKNOWN";
    case tkSTAR: return "tkSTAR"; case tkSLASH: return "tkSLASH"; case tkMINUS: return "tkMINUS"; case tkPLUS: return "tkPLUS";
    case tkEQ: return "tkEQ"; case tkEQEQ: return "tkEQEQ"; case tkAMP: return "tkAMP"; case tkANDAND: return "tkANDAND";
    case tkBAR: return "tkBAR"; case tkOROR: return "tkOROR"; case tkNOT: return "tkNOT"; case tkNE: return "tkNE";
    case tkLT: return "tkLT"; case tkLE: return "tkLE"; case tkGT: return "tkGT"; case tkGE: return "tkGE";
    case tkCOMMA: return "tkCOMMA"; case tkSEMICOLON: return "tkSEMICOLON"; case tkLPAREN: return "tkLPAREN";
    case tkRPAREN: return "tkRPAREN"; case tkLBRACKET: return "tkLBRACKET"; case tkRBRACKET: return "tkRBRACKET";
    case tkLBRACE: return "tkLBRACE"; case tkRBRACE: return "tkRBRACE"; case tkIF: return "tkIF"; case tkELSE: return "tkELSE";
    case tkWHILE: return "tkWHILE"; case tkRETURN: return "tkRETURN"; case tkPRINT: return "tkPRINT";
    default: return "tkNONE";
    }
}

constexpr int token_text_capacity = 256;  // 255 characters and the NUL

// The class of every byte value: letters and "_", digits, the quote, the
// other printable bytes and the end marker; the rest are blanks.
constexpr std::array<std::uint8_t, 256> make_char_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 33; c <= 127; ++c) classes[c] = ccOTHER;
    for (int c = '0'; c <= '9'; ++c) classes[c] = ccDIGIT;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = ccLETTER;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = ccLETTER;
    classes['_'] = ccLETTER;
    classes['"'] = ccQUOTE;
    classes[end_marker] = ccOTHER;
    return classes;
}

constexpr std::array<std::uint8_t, 256> char_class = make_char_classes();

constexpr bool is_digit(std::uint8_t c) { return char_class[c] == ccDIGIT; }
constexpr bool is_alnum(std::uint8_t c) { return char_class[c] == ccLETTER || char_class[c] == ccDIGIT; }

class Lexer final : public base::ErrorPlace {
public:
    explicit Lexer(base::Report& report) : report_(report) { token_text_[0] = '\0'; }
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Reads the next token into kind() (and text() for names, numbers and
    // strings), and tells the observer of it.
    void next_token();

    // Who is told each token read; nullptr for nobody.
    void set_observer(base::CompileObserver* observer) { observer_ = observer; }

    // The text it reads: the lexer's own, as it walks it on every character.
    SourceText& source() { return source_; }
    const SourceText& source() const { return source_; }

    TokenKind kind() const { return token_kind_; }
    int token_start() const { return token_start_; }  // position of the current token's first character
    int token_line() const { return source_.line_of(token_start_); }  // the line it starts on
    const char* text() const { return token_text_.data(); }

    // The current token as a watcher sees it: its text (a name, number or
    // string as text() holds it, any other token as it stands in the
    // source, the end of the text empty), its offset and its length in the
    // source (a string with its quotes; an unknown character, which the
    // lexer does not pass, one byte; the end of the text 0).
    std::string_view shown_text() const;
    int shown_offset() const { return token_kind_ == tkEOF ? source_.position() : token_start_; }
    int shown_length() const;

    // The line of the last blank skipped: the line that code emitted now
    // belongs to.
    int code_line() const { return code_line_; }

    // The place of an error: the current line and the current token text.
    int line() const override { return source_.line_number(); }
    const char* token() const override { return token_text_.data(); }

    // Ends the compile with "line N near 'TOKEN' : message".
    [[noreturn]] void fail(const char* message) const { report_.fail_at(*this, message); }

    // Ends the compile with `message` unless the current token is `kind`;
    // the missing token belongs just after the previous one.
    void expect(TokenKind kind, const char* message) const {
        if (token_kind_ != kind) fail_missing(message);
    }

    // The steps of next_token, open to the tests.
    void skip_blanks();
    void copy_token_text(int from, int to);
    void finish_token(TokenKind kind, int length);
    bool scan_operator();

private:
    void scan_token();
    [[gnu::cold, gnu::noinline]] void tell_token() const;
    [[noreturn]] void fail_missing(const char* message) const;
    base::ErrorMark mark_at(base::MarkKind kind, int offset, int length) const;
    void finish_pair(char second, TokenKind doubled, TokenKind single);
    bool finish_keyword(const char* word, TokenKind kind);
    void scan_string();

    SourceText source_;
    base::Report& report_;
    TokenKind token_kind_ = tkNONE;
    std::array<char, token_text_capacity> token_text_;  // NUL-terminated; the rest unread
    int token_start_ = 0;
    int previous_end_ = 0;  // position just after the token before the current one
    int code_line_ = 1;
    base::CompileObserver* observer_ = nullptr;
};

}  // namespace compiler
