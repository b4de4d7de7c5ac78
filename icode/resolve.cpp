// One walk over the code in order. Each function's code begins with its
// Func, whose operands give the frame size N = pv + lv that turns a
// local's frame index k into its offset N - k + 1 below the frame pointer.
#include "icode/resolve.h"

#include "frontend/symbols.h"
#include "icode/code.h"

void resolve_addresses() {
    int frame_size = 0;
    for (int q = 1; q < code_top(); q += opcode_size(code_byte(q))) {
        switch (code_byte(q)) {
        case Func:
            frame_size = read_operand(q + 1) + read_operand(q + 3);
            break;
        case Lval:
        case Rval:
            patch_operand(q + 1, frame_size - read_operand(q + 1) + 1);
            break;
        case Call:
            patch_operand(q + 1, get_symbol(read_operand(q + 1)).addr);
            break;
        default:
            break;
        }
    }
}
