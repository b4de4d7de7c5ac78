// The lexer. Characters are classified by a 256-entry table; operators
// and keywords are recognised by their first character, then names,
// numbers and strings by class. Keywords are tried first and given up
// when the word goes on, so "ifx" is a name.
#include "frontend/lexer.h"

#include <cstring>

namespace compiler {

constexpr char kEmptyToken[] = "lex error token length = 0\n";
constexpr char kLongToken[] = "error token too long > 256 char\n";

void Lexer::skip_blanks() {
    for (;;) {
        while (char_class[source_.current()] == ccBLANK) {
            if (source_.current() == '\n') source_.start_line();
            code_line_ = source_.line_number();
            source_.advance();
        }
        if (source_.current() != '/') return;
        source_.advance();
        if (source_.current() != '/') {
            source_.step_back();
            return;
        }
        while (source_.current() != '\n' && source_.current() != end_marker) source_.advance();
    }
}

base::ErrorMark Lexer::mark_at(base::MarkKind kind, int offset, int length) const {
    int line = source_.line_of(offset);
    return base::ErrorMark{kind, line, offset - source_.line_start(line) + 1, offset, length};
}

void Lexer::fail_missing(const char* message) const {
    report_.set_mark(mark_at(base::MarkKind::expected_after_previous, previous_end_ < 0 ? 0 : previous_end_, 0));
    fail(message);
}

// A refused text is marked as the whole token: a string with its quotes.
void Lexer::copy_token_text(int from, int to) {
    int length = to - from;
    if (length <= 0 || length > token_text_capacity - 1) {
        bool closed = from > token_start_ && source_.current() == '"';
        report_.set_mark(mark_at(base::MarkKind::at_token, token_start_, to - token_start_ + (closed ? 1 : 0)));
    }
    if (length <= 0) report_.fail("%s", kEmptyToken);
    if (length > token_text_capacity - 1) report_.fail("%s", kLongToken);
    std::memcpy(token_text_.data(), source_.data() + from, static_cast<std::size_t>(length));
    token_text_[static_cast<std::size_t>(length)] = '\0';
}

void Lexer::finish_token(TokenKind kind, int length) {
    token_kind_ = kind;
    source_.set_position(token_start_ + length);
}

// An operator that may be followed by `second`: `doubled` when it is.
void Lexer::finish_pair(char second, TokenKind doubled, TokenKind single) {
    source_.advance();
    if (source_.current() == static_cast<std::uint8_t>(second)) finish_token(doubled, 2);
    else finish_token(single, 1);
}

// A keyword whose first letter is current: true when the whole word
// follows and no letter or digit continues it.
bool Lexer::finish_keyword(const char* word, TokenKind kind) {
    int length = static_cast<int>(std::strlen(word));
    for (int i = 1; i < length; ++i) {
        source_.advance();
        if (source_.current() != static_cast<std::uint8_t>(word[i])) return false;
    }
    source_.advance();
    if (is_alnum(source_.current())) return false;
    finish_token(kind, length);
    return true;
}

bool Lexer::scan_operator() {
    switch (source_.current()) {
    case '*': finish_token(tkSTAR, 1); return true;
    case '/': finish_token(tkSLASH, 1); return true;
    case '-': finish_token(tkMINUS, 1); return true;
    case '+': finish_token(tkPLUS, 1); return true;
    case ',': finish_token(tkCOMMA, 1); return true;
    case ';': finish_token(tkSEMICOLON, 1); return true;
    case '(': finish_token(tkLPAREN, 1); return true;
    case ')': finish_token(tkRPAREN, 1); return true;
    case '[': finish_token(tkLBRACKET, 1); return true;
    case ']': finish_token(tkRBRACKET, 1); return true;
    case '{': finish_token(tkLBRACE, 1); return true;
    case '}': finish_token(tkRBRACE, 1); return true;
    case '=': finish_pair('=', tkEQEQ, tkEQ); return true;
    case '&': finish_pair('&', tkANDAND, tkAMP); return true;
    case '|': finish_pair('|', tkOROR, tkBAR); return true;
    case '!': finish_pair('=', tkNE, tkNOT); return true;
    case '<': finish_pair('=', tkLE, tkLT); return true;
    case '>': finish_pair('=', tkGE, tkGT); return true;
    case 'i': return finish_keyword("if", tkIF);
    case 'e': return finish_keyword("else", tkELSE);
    case 'w': return finish_keyword("while", tkWHILE);
    case 'r': return finish_keyword("return", tkRETURN);
    case 'p': return finish_keyword("print", tkPRINT);
    default: return false;
    }
}

// A string: everything up to the closing quote or the end marker; line
// ends inside it are counted.
void Lexer::scan_string() {
    do {
        source_.advance();
        if (source_.current() == '\n') source_.start_line();
    } while (source_.current() != '"' && source_.current() != end_marker);
    copy_token_text(token_start_ + 1, source_.position());
    source_.advance();
    token_kind_ = tkSTRING;
}

int Lexer::shown_length() const {
    if (token_kind_ == tkEOF) return 0;
    return source_.position() > token_start_ ? source_.position() - token_start_ : 1;
}

std::string_view Lexer::shown_text() const {
    if (token_kind_ == tkIDENTIFIER || token_kind_ == tkNUMBER || token_kind_ == tkSTRING) return token_text_.data();
    return std::string_view(reinterpret_cast<const char*>(source_.data()) + token_start_,
                            static_cast<std::size_t>(shown_length()));
}

void Lexer::tell_token() const { observer_->token(token_kind_, shown_text(), line(), shown_offset(), shown_length()); }

// The unwatched lexer pays one test per token.
void Lexer::next_token() {
    scan_token();
    if (observer_ != nullptr) [[unlikely]]
        tell_token();
}

inline void Lexer::scan_token() {
    previous_end_ = source_.position();
    skip_blanks();
    if (source_.current() == end_marker) {
        token_kind_ = tkEOF;
        return;
    }
    token_start_ = source_.position();
    if (scan_operator()) return;
    source_.set_position(token_start_);
    switch (char_class[source_.current()]) {
    case ccLETTER:
        while (is_alnum(source_.current())) source_.advance();
        copy_token_text(token_start_, source_.position());
        token_kind_ = tkIDENTIFIER;
        break;
    case ccDIGIT:
        while (is_digit(source_.current())) source_.advance();
        copy_token_text(token_start_, source_.position());
        token_kind_ = tkNUMBER;
        break;
    case ccQUOTE:
        scan_string();
        break;
    default:
        token_kind_ = tkUNKNOWN;
        break;
    }
}

}  // namespace compiler
