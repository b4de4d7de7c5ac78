// The parts of the writer that are not inlined into each call of `put`:
// draining the buffer into the sink, numbers that the pair table does not
// cover, and long strings.
#include "base/output.h"

#include <algorithm>
#include <cstdint>

namespace base {

namespace output_detail {

const char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

int digit_count(std::uint32_t m) {
    if (m < 100u) return m < 10u ? 1 : 2;
    if (m < 10000u) return m < 1000u ? 3 : 4;
    if (m < 1000000u) return m < 100000u ? 5 : 6;
    int digits = 7;
    for (m /= 10000000u; m != 0; m /= 10u) ++digits;
    return digits;
}

constexpr char spaces[] = "                ";
static_assert(sizeof spaces == width_limit + 1);

}  // namespace

// A decimal integer as printf writes "%*d": right-aligned in `width`
// columns (at most width_limit, which the templates are held to). The
// padding is written as one block of spaces, which the room allows.
char* write_decimal(char* at, int value, int width) {
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    int digits = digit_count(magnitude);
    int length = digits + (value < 0 ? 1 : 0);
    int field = std::min(width, width_limit);
    if (field > length) {
        std::memcpy(at, spaces, width_limit);
        at += field - length;
    }
    if (value < 0) *at++ = '-';
    char* const end = at + digits;
    char* p = end;
    for (; magnitude >= 100u; magnitude /= 100u) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (magnitude % 100u), 2);
    }
    if (magnitude >= 10u) std::memcpy(p - 2, digit_pairs + 2 * magnitude, 2);
    else p[-1] = static_cast<char>('0' + magnitude);
    return end;
}

}  // namespace output_detail

void Writer::drain() {
    if (used_ == 0) return;
    if (text_ != nullptr) text_->append(buffer_.data(), used_);
    else if (file_ == nullptr || std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
    drained_ += used_;
    used_ = 0;
}

// Copies n bytes into the buffer, draining it whenever it is full.
void Writer::append(const void* bytes, std::size_t n) {
    const char* from = static_cast<const char*>(bytes);
    while (n > 0) {
        if (used_ == buffer_.size()) drain();
        std::size_t k = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, from, k);
        used_ += k;
        from += k;
        n -= k;
    }
}

char* Writer::make_room(char* at) {
    commit(at);
    drain();
    return buffer_.data();
}

// The rest of a string that outgrew the room: copied through the buffer
// in blocks; returns the writing position with the room free again.
char* Writer::write_long_string(char* at, const char* s) {
    commit(at);
    append(s, std::strlen(s));
    return room();
}

void Writer::put_byte(unsigned value) {
    if (muted_) return;
    if (used_ == buffer_.size()) drain();
    buffer_[used_++] = static_cast<char>(value & 0xFFu);
}

void Writer::put_bytes(const std::uint8_t* bytes, std::size_t n) {
    if (!muted_) append(bytes, n);
}

bool Writer::flush() {
    drain();
    bool ok = !failed_;
    failed_ = false;
    return ok;
}

void Writer::discard() {
    used_ = 0;
    failed_ = false;
}

}  // namespace base
