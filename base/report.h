// The error path and the messages of one compile. Every message is kept in
// the report's text (the command line prints it, the in-memory compile
// returns it). A fatal error writes its message and throws `CompileAbort`,
// which ends the compile without ending the process. The line and token
// of a "line N near" message come from the caller, which knows them.
#pragma once

#include <cstdint>
#include <string>

#include "base/observer.h"

namespace base {

struct CompileAbort {};

// Where the learner must act on a fatal error: just after the token before
// the current one, where a missing token belongs, or on the offending
// token itself.
enum class MarkKind : std::uint8_t { none, expected_after_previous, at_token };
struct ErrorMark {
    MarkKind kind = MarkKind::none;
    int line = 0;    // from 1
    int column = 0;  // from 1 on that line
    int offset = 0;  // from 0 in the text as read (each CR LF pair one byte)
    int length = 0;  // bytes marked; 0 for a place between two tokens
};

// Where a fatal error of a module is placed: the lexer's current line and
// token, for the modules that report errors but do not read the source.
class ErrorPlace {
public:
    virtual int line() const = 0;
    virtual const char* token() const = 0;

protected:
    ~ErrorPlace() = default;
};

class Report {
public:
    // Adds `text` as it is.
    void print(const char* text) { text_ += text; }

    // "line N near 'TOKEN' : MESSAGE\n", then the end of the compile.
    [[noreturn]] void fail_at(int line, const char* token, const char* message);
    [[noreturn]] void fail_at(const ErrorPlace& place, const char* message) {
        fail_at(place.line(), place.token(), message);
    }

    // A message that stands alone (its template carries its line end),
    // then the end of the compile.
    [[noreturn, gnu::format(printf, 2, 3)]] void fail(const char* format, ...);

    // The place of the error about to be reported, when its raiser knows it.
    void set_mark(const ErrorMark& mark) { mark_ = mark; }

    // Who is told the message that ends the compile; nullptr for nobody.
    void set_observer(CompileObserver* observer) { observer_ = observer; }

    const std::string& text() const { return text_; }
    int error_line() const { return error_line_; }  // the line of a "line N near" message, 0 for none
    const ErrorMark& mark() const { return mark_; }

private:
    void tell_error(std::size_t start, int line) const;

    std::string text_;
    CompileObserver* observer_ = nullptr;
    int error_line_ = 0;
    ErrorMark mark_;
};

}  // namespace base
