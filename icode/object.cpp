// The object file and the listing, both written from the resolved code
// buffer through the current output file.
#include "icode/object.h"

#include "driver/output.h"
#include "icode/code.h"

constexpr char kListing0[] = "\n%5d %s ";
constexpr char kListing1[] = "\n%5d %s %d ";
constexpr char kListing2[] = "\n%5d %s %d %d ";

void write_word(int v) {
    put_byte(operand_high(v));
    put_byte(operand_low(v));
}

void write_object_header(std::FILE* file, int code_top, int data_top) {
    output_file = file;
    write_word(object_magic);
    write_word(object_version);
    write_word(code_top);
    write_word(data_top);
    for (int i = 0; i < 4; ++i) write_word(0);
}

void write_object_code() {
    if (code_top() > 1) put_bytes(code_buffer.code.data() + 1, static_cast<std::size_t>(code_top() - 1));
}

void write_listing() {
    for (int q = 1; q < code_top(); q += opcode_size(code_byte(q))) {
        std::uint8_t op = code_byte(q);
        const char* name = opcode_name(op);
        switch (operand_count(op)) {
        case 0: put<kListing0>(q, name); break;
        case 1: put<kListing1>(q, name, read_operand(q + 1)); break;
        default: put<kListing2>(q, name, read_operand(q + 1), read_operand(q + 3)); break;
        }
    }
}
