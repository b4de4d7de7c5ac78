// The listing, written from the resolved code buffer.
#include "icode/listing.h"

namespace compiler {

// Walks the resolved code from position 1, stepping by each instruction's own size, and prints it
// with the format that fits its operand count.
constexpr char kListing0[] = "\n%5d %s ";
constexpr char kListing1[] = "\n%5d %s %d ";
constexpr char kListing2[] = "\n%5d %s %d %d ";

void write_listing(base::Writer& out, const CodeBuffer& code) {
    // A Call at 1 takes 3 bytes, so the next line shows position 4.
    for (int q = 1; q < code.top(); q += opcode_size(code.byte(q))) {
        std::uint8_t op = code.byte(q);
        const char* name = opcode_name(op);
        switch (operand_count(op)) {
        case 0: out.put<kListing0>(q, name); break;
        case 1: out.put<kListing1>(q, name, code.operand(q + 1)); break;
        default: out.put<kListing2>(q, name, code.operand(q + 1), code.operand(q + 3)); break;
        }
    }
}

}  // namespace compiler
