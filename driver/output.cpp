// The output buffer and the parts of the writer that are not inlined into
// each call of `put`: draining the buffer into the current output file,
// numbers that the pair table does not cover, and long strings.
#include "driver/output.h"

#include <algorithm>
#include <cstdint>

std::FILE* output_file = nullptr;
std::string* output_string = nullptr;
bool output_muted = false;

namespace output_detail {

std::array<char, buffer_size> buffer;
std::size_t used = 0;

const char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace output_detail

using namespace output_detail;

namespace {

bool write_failed = false;

void drain() {
    if (used == 0) return;
    if (output_string != nullptr) {
        output_string->append(buffer.data(), used);
        used = 0;
        return;
    }
    if (output_file == nullptr || std::fwrite(buffer.data(), 1, used, output_file) != used) write_failed = true;
    used = 0;
}

// Copies n bytes into the buffer, draining it whenever it is full.
void append(const void* bytes, std::size_t n) {
    const char* from = static_cast<const char*>(bytes);
    while (n > 0) {
        if (used == buffer.size()) drain();
        std::size_t k = std::min(n, buffer.size() - used);
        std::memcpy(buffer.data() + used, from, k);
        used += k;
        from += k;
        n -= k;
    }
}

int digit_count(std::uint32_t m) {
    if (m < 100u) return m < 10u ? 1 : 2;
    if (m < 10000u) return m < 1000u ? 3 : 4;
    if (m < 1000000u) return m < 100000u ? 5 : 6;
    int digits = 7;
    for (m /= 10000000u; m != 0; m /= 10u) ++digits;
    return digits;
}

}  // namespace

char* output_detail::make_room(char* at) {
    commit(at);
    drain();
    return buffer.data();
}

constexpr char spaces[] = "                ";
static_assert(sizeof spaces == width_limit + 1);

// A decimal integer as printf writes "%*d": right-aligned in `width`
// columns (at most width_limit, which the templates are held to). The
// padding is written as one block of spaces, which the room allows.
char* output_detail::write_decimal(char* at, int value, int width) {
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

// The rest of a string that outgrew the room: copied through the buffer
// in blocks; returns the writing position with the room free again.
char* output_detail::write_long_string(char* at, const char* s) {
    commit(at);
    append(s, std::strlen(s));
    return room();
}

void put_byte(unsigned value) {
    if (output_muted) return;
    if (used == buffer.size()) drain();
    buffer[used++] = static_cast<char>(value & 0xFFu);
}

void put_bytes(const std::uint8_t* bytes, std::size_t n) {
    if (!output_muted) append(bytes, n);
}

bool flush_output() {
    drain();
    bool ok = !write_failed;
    write_failed = false;
    return ok;
}

std::size_t output_offset() { return (output_string != nullptr ? output_string->size() : 0) + used; }

void discard_output() {
    used = 0;
    write_failed = false;
}
