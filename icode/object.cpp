// The object file, written from the resolved code buffer. Its magic and
// version are those that the icode machine checks (base/layout.h).
#include "icode/object.h"

#include "base/layout.h"

namespace compiler {

static_assert(base::object_header_bytes == 16, "eight words");

void write_word(base::Writer& out, int v) {
    out.put_byte(operand_high(v));
    out.put_byte(operand_low(v));
}

void write_object_header(base::Writer& out, int code_top, int data_top) {
    write_word(out, base::object_magic);
    write_word(out, base::object_version);
    write_word(out, code_top);
    write_word(out, data_top);
    for (int i = 0; i < 4; ++i) write_word(out, 0);
}

void write_object_code(base::Writer& out, const CodeBuffer& code) {
    if (code.top() > 1) out.put_bytes(code.data() + 1, static_cast<std::size_t>(code.top() - 1));
}

}  // namespace compiler
