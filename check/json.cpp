// The reader is a recursive descent over the text with one character of
// look-ahead, keeping the line and column of the next character; the text
// is checked to be UTF-8 before anything is parsed, so that the rest may
// step over characters by their lead byte. The writer walks the tree.
#include "check/json.h"

#include <cctype>
#include <cstdio>

namespace json {

namespace {

// The length of the UTF-8 sequence that begins with lead, 0 when no
// character begins with it.
std::size_t sequence_length(unsigned char lead) {
    // The gaps between the ranges are deliberate: 0x80 to 0xBF only continue a character, 0xC0 and
    // 0xC1 could only begin an overlong form, and 0xF5 upward would lie past U+10FFFF. All of
    // these give 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the character at text[i] (valid UTF-8) and moves i past it.
std::uint32_t decode(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = sequence_length(lead);
    // A bad lead byte or a sequence cut short still moves i by one, so that a loop calling decode
    // comes to an end, and yields the replacement character. Continuation bytes are not checked
    // here; that is the work of valid_utf8.
    if (n == 0 || i + n > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. Each further byte adds six bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is
    // 0xE9.
    std::uint32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    return c;
}

// The caller must pass a real character, since surrogates and values past U+10FFFF are not
// refused. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A character as an error message shows it: 'x' for printable ASCII,
// otherwise U+XXXX.
std::string shown(std::uint32_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// Thrown from any depth of the Reader and caught in parse, which hands its error to the caller.
struct Failure {
    ParseError error;
};

// Works through a text once, from front to back. The text must outlive the Reader and be valid
// UTF-8. Only take() moves pos_, which keeps line_ and column_ in step with it. Comparing single
// bytes with ASCII characters is sound because every byte of a longer UTF-8 character is 0x80 or
// more.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Value document() {
        skip_blanks();
        Value v = value(0);
        skip_blanks();
        if (!at_end()) fail("text after the value: " + shown(peek()));
        return v;
    }

    // Reports the position of the next unread character. Where the fault lies in something already
    // consumed, such as a repeated key or a bad escape, the code saves the position beforehand and
    // throws Failure itself.
    [[noreturn]] void fail(std::string message) const { throw Failure{{line_, column_, std::move(message)}}; }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Decodes from a copy of the position, so nothing is consumed. Like take(), it must not be
    // called at the end of the text.
    std::uint32_t peek() const {
        std::size_t i = pos_;
        return decode(text_, i);
    }
    std::uint32_t take() {
        const std::uint32_t c = decode(text_, pos_);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            // Columns count characters, not bytes, so a two-byte letter advances the column by
            // one.
            ++column_;
        }
        return c;
    }
    std::string unexpected() const { return at_end() ? "the text ends" : shown(peek()) + " is unexpected"; }

    void skip_blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            take();
    }

    // Does not look at what follows the word. In "truex" the word is accepted and the caller then
    // refuses the 'x', at top level as text after the value.
    void expect_word(const char* word) {
        for (const char* w = word; *w; ++w) {
            if (at_end() || text_[pos_] != *w) fail(std::string("expected ") + word + ", but " + unexpected());
            take();
        }
    }

    // The caller has skipped blanks already, so the position saved here is that of the value's
    // first character. depth is the number of arrays and objects open around this value, 0 for the
    // outermost.
    Value value(int depth) {
        Value v;
        v.line = line_;
        v.column = column_;
        if (at_end()) fail("expected a value, but the text ends");
        switch (text_[pos_]) {
            case '{': object(v, depth + 1); return v;
            case '[': array(v, depth + 1); return v;
            case '"': v.kind = Kind::string; v.text = string(); return v;
            case 't': expect_word("true"); v.kind = Kind::boolean; v.boolean = true; return v;
            case 'f': expect_word("false"); v.kind = Kind::boolean; return v;
            case 'n': expect_word("null"); return v;
            default: break;
        }
        if (text_[pos_] == '-' || (text_[pos_] >= '0' && text_[pos_] <= '9')) {
            v.kind = Kind::number;
            v.text = number();
            return v;
        }
        fail("expected a value, but " + unexpected());
    }

    void check_depth(int depth) const {
        // Exactly max_depth levels are allowed. The limit bounds the recursion through value(),
        // object() and array(), which a long run of '[' would otherwise drive until the stack is
        // exhausted. It is tested before the bracket is taken, so the error points at that
        // bracket.
        if (depth > max_depth) fail("arrays and objects nest deeper than " + std::to_string(max_depth) + " levels");
    }

    void object(Value& v, int depth) {
        check_depth(depth);
        v.kind = Kind::object;
        take();
        skip_blanks();
        if (!at_end() && text_[pos_] == '}') {
            take();
            return;
        }
        for (;;) {
            // This point is reached after '{' and after each ',', so a trailing comma as in {"a":
            // 1,} fails here on the '}'.
            if (at_end() || text_[pos_] != '"') fail("expected a key in double quotes, but " + unexpected());
            const int key_line = line_, key_column = column_;
            std::string key = string();
            if (v.find(key)) throw Failure{{key_line, key_column, "the key \"" + key + "\" appears twice"}};
            skip_blanks();
            if (at_end() || text_[pos_] != ':') fail("expected ':' after the key, but " + unexpected());
            take();
            skip_blanks();
            v.members.emplace_back(std::move(key), value(depth));
            skip_blanks();
            if (!at_end() && text_[pos_] == '}') {
                take();
                return;
            }
            if (at_end() || text_[pos_] != ',') fail("expected ',' or '}' after a member, but " + unexpected());
            take();
            skip_blanks();
        }
    }

    void array(Value& v, int depth) {
        check_depth(depth);
        v.kind = Kind::array;
        take();
        skip_blanks();
        if (!at_end() && text_[pos_] == ']') {
            take();
            return;
        }
        for (;;) {
            // After a ',' a value must follow: [1,] comes back here with ']' next, and value()
            // refuses it.
            v.items.push_back(value(depth));
            skip_blanks();
            if (!at_end() && text_[pos_] == ']') {
                take();
                return;
            }
            if (at_end() || text_[pos_] != ',') fail("expected ',' or ']' after an item, but " + unexpected());
            take();
            skip_blanks();
        }
    }

    void digits(const char* what) {
        if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') fail(std::string("expected a digit ") + what + ", but " + unexpected());
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') take();
    }

    // Checks the grammar only and returns the characters as written, without converting them, so
    // no precision is lost and range checks are left to whoever uses the number. "0" and "0.5"
    // pass; "01", "-" and "1." are refused.
    std::string number() {
        const std::size_t from = pos_;
        if (text_[pos_] == '-') take();
        if (!at_end() && text_[pos_] == '0') {
            take();
            if (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') fail("a number does not begin with 0 followed by a digit");
        } else {
            digits("in the number");
        }
        if (!at_end() && text_[pos_] == '.') {
            take();
            digits("after the decimal point");
        }
        if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            take();
            if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) take();
            digits("in the exponent");
        }
        return std::string(text_.substr(from, pos_ - from));
    }

    std::uint32_t hex4() {
        std::uint32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])))
                fail("expected four hexadecimal digits after \\u, but " + unexpected());
            const char h = static_cast<char>(take());
            // Setting bit 0x20 turns 'A' to 'F' into lower case, so one subtraction serves both.
            // For 00e9 the value runs 0, 0, 14, 14 * 16 + 9 = 233.
            c = c * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        return c;
    }

    // \u escapes, with a surrogate pair made one character.
    std::uint32_t unicode_escape(int line, int column) {
        const std::uint32_t c = hex4();
        // Half a surrogate pair is no character. Refusing it here keeps every parsed string valid
        // UTF-8, which utf8_to_bytes insists on.
        if (c >= 0xDC00 && c <= 0xDFFF) throw Failure{{line, column, "a low surrogate without a high one before it"}};
        if (c < 0xD800 || c > 0xDBFF) return c;
        // substr gives a shorter piece near the end of the text, which simply compares unequal, so
        // no separate test for the end is needed.
        if (text_.substr(pos_, 2) != "\\u") throw Failure{{line, column, "a high surrogate without a low one after it"}};
        take();
        take();
        const std::uint32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) throw Failure{{line, column, "a high surrogate without a low one after it"}};
        return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }

    std::uint32_t escape() {
        // Saved before anything is taken, so that a bad escape is reported at its backslash.
        const int line = line_, column = column_;
        take();  // the backslash
        if (at_end()) fail("the text ends inside a string");
        const std::uint32_t c = take();
        switch (c) {
            case '"': return '"';
            case '\\': return '\\';
            case '/': return '/';
            case 'b': return '\b';
            case 'f': return '\f';
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case 'u': return unicode_escape(line, column);
            default: break;
        }
        // Only visible characters are shown directly after the backslash; a space or a control
        // character goes through shown() below, where it can be recognised.
        if (c > 0x20 && c < 0x7F) throw Failure{{line, column, std::string("\\") + static_cast<char>(c) + " is no escape"}};
        throw Failure{{line, column, "a backslash before " + shown(c) + " is no escape"}};
    }

    // Returns the decoded text as UTF-8, without its quotes. Must be called with the opening quote
    // next.
    std::string string() {
        take();  // the opening quote
        std::string out;
        for (;;) {
            if (at_end()) fail("the text ends inside a string");
            const std::uint32_t c = peek();
            if (c == '"') {
                take();
                return out;
            }
            // Only raw control characters are refused; the same ones written as escapes go through
            // escape() and are kept, U+0000 included.
            if (c < 0x20) fail("a control character " + shown(c) + " inside a string (write it as an escape)");
            append_utf8(out, c == '\\' ? escape() : take());
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1, column_ = 1;
};

// The line and column of byte offset at.
ParseError position_of(std::string_view text, std::size_t at, std::string message) {
    ParseError e{1, 1, std::move(message)};
    for (std::size_t i = 0; i < at;) {
        if (text[i] == '\n') {
            ++e.line;
            e.column = 1;
        } else {
            ++e.column;
        }
        // The step is never 0 because valid_utf8 has accepted everything before at. With an offset
        // past the first bad byte this loop could stand still.
        i += sequence_length(static_cast<unsigned char>(text[i]));
    }
    return e;
}

void write_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t c = decode(utf8, i);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char buf[16];
        if (c >= 0x10000) {
            c -= 0x10000;
            std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", static_cast<unsigned>(0xD800 + (c >> 10)),
                          static_cast<unsigned>(0xDC00 + (c & 0x3FF)));
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        }
        out += buf;
    }
    out += '"';
}

// Begins where the caller has left off in the line, so it does not indent its own first line.
// indent is the indentation of that line: items go two spaces further in, and the closing bracket
// returns to it. Unlike the reader, it sets no limit on depth.
void write_value(std::string& out, const Value& v, int indent) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    switch (v.kind) {
        case Kind::null: out += "null"; return;
        case Kind::boolean: out += v.boolean ? "true" : "false"; return;
        // Written without a check, so a parsed number comes out digit for digit as it went in.
        case Kind::number: out += v.text; return;
        case Kind::string: write_string(out, v.text); return;
        case Kind::array:
            if (v.items.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                out += inner;
                write_value(out, v.items[i], indent + 2);
                out += i + 1 < v.items.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<std::size_t>(indent), ' ') + "]";
            return;
        case Kind::object:
            if (v.members.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                out += inner;
                write_string(out, v.members[i].first);
                out += ": ";
                write_value(out, v.members[i].second, indent + 2);
                out += i + 1 < v.members.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<std::size_t>(indent), ' ') + "}";
            return;
    }
}

}  // namespace

// Gives a null pointer when no member has the key. The pointer refers to the value inside this
// object, not to a copy.
const Value* Value::find(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

// The text is taken as UTF-8 without a check; raw bytes have to pass through bytes_to_utf8 first.
Value Value::make_string(std::string utf8) {
    Value v;
    v.kind = Kind::string;
    v.text = std::move(utf8);
    return v;
}

Value Value::make_bool(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}

Value Value::make_number(std::int64_t n) {
    Value v;
    v.kind = Kind::number;
    v.text = std::to_string(n);
    return v;
}

Value Value::make_array() {
    Value v;
    v.kind = Kind::array;
    return v;
}

Value Value::make_object() {
    Value v;
    v.kind = Kind::object;
    return v;
}

// Neither sets the kind nor looks for a repeated key: the value should come from make_object, or
// write will not show the member, and unique keys are up to the caller. Members are written in the
// order they were added. The reference returned lets a caller go on filling the new member in
// place.
Value& Value::add(std::string key, Value value) {
    members.emplace_back(std::move(key), std::move(value));
    return members.back().second;
}

std::string ParseError::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

// On failure at, unless null, receives the offset of the first byte of the first bad sequence,
// even when a later byte of it is at fault. On success it is left alone.
bool valid_utf8(std::string_view bytes, std::size_t* at) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = sequence_length(lead);
        bool ok = n != 0 && i + n <= bytes.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (ok && n == 3) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            // Lead and continuation bytes can look right and still spell something forbidden,
            // which the second byte reveals: E0 80 80 is an overlong zero, and ED A0 80 would be
            // the surrogate U+D800.
            ok = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);  // overlong, surrogate
        }
        if (ok && n == 4) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            ok = !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);  // overlong, past U+10FFFF
        }
        if (!ok) {
            if (at) *at = i;
            return false;
        }
        i += n;
    }
    return true;
}

std::optional<Value> parse(std::string_view text, ParseError& error) {
    std::size_t bad = 0;
    // Must come before the Reader, whose decode does not check continuation bytes and whose
    // positions count whole characters.
    if (!valid_utf8(text, &bad)) {
        error = position_of(text, bad, "the text is not UTF-8");
        return std::nullopt;
    }
    try {
        return Reader(text).document();
    } catch (const Failure& f) {
        error = f.error;
        return std::nullopt;
    }
}

std::string write(const Value& value) {
    std::string out;
    write_value(out, value, 0);
    out += '\n';
    return out;
}

std::string bytes_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte becomes the character with the same number, so bytes from 0x80 up grow to two: E9
    // becomes C3 A9. Without the cast a negative char would turn into a huge character number.
    for (const char b : bytes) append_utf8(out, static_cast<unsigned char>(b));
    return out;
}

// Undoes bytes_to_utf8. A single character above U+00FF makes the whole conversion fail; nothing
// is cut down to fit a byte.
std::optional<std::string> utf8_to_bytes(std::string_view utf8) {
    if (!valid_utf8(utf8)) return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t c = decode(utf8, i);
        if (c > 0xFF) return std::nullopt;
        out += static_cast<char>(static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace json
