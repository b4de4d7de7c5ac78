// Word arithmetic, jump conditions and text helpers shared by both
// machines. All arithmetic is done in 64 bits and wrapped to 32, so no
// operation can overflow a signed type.
#include "machines/machine.h"

#include <cstdarg>

namespace machines {

std::int32_t alu(AluOp op, std::int32_t a, std::int32_t b, Flags& flags) {
    std::int64_t wide = 0;
    switch (op) {
    case AluOp::add: wide = std::int64_t{a} + b; break;
    case AluOp::sub: wide = std::int64_t{a} - b; break;
    case AluOp::mul: wide = std::int64_t{a} * b; break;
    case AluOp::div: wide = std::int64_t{a} / b; break;  // truncates toward zero
    case AluOp::and_: wide = a & b; break;
    case AluOp::or_: wide = a | b; break;
    case AluOp::xor_: wide = a ^ b; break;
    }
    std::int32_t r = wrap(wide);
    flags.z = r == 0;
    flags.n = r < 0;
    flags.v = (op == AluOp::add || op == AluOp::sub) && wide != r;
    return r;
}

bool condition_holds(Cond c, const Flags& f) {
    switch (c) {
    case Cond::always: return true;
    case Cond::eq: return f.z;
    case Cond::neq: return !f.z;
    case Cond::lt: return f.n != f.v;
    case Cond::le: return f.z || f.n != f.v;
    case Cond::gt: return !f.z && f.n == f.v;
    case Cond::ge: return f.n == f.v;
    }
    return false;
}

std::string quoted(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        default:
            if (c < 32 || c >= 127)
                r += format("\\x%02x", c);
            else
                r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string r;
    if (n > 0) {
        r.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(r.data(), r.size(), fmt, again);
        r.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return r;
}

}  // namespace machines
