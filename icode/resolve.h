// Address resolution: after parsing, rewrites every Call operand from a
// callee number to the callee's code position, given by `position_of`,
// and every local operand from a frame index to a frame offset.
//
// One walk over the code in order. Each function's code begins with its
// Func, whose operands give the frame size N = pv + lv that turns a
// local's frame index k into its offset N - k + 1 below the frame pointer.
#pragma once

#include "icode/code.h"

namespace compiler {

// `position_of(n)` is the code position of callee n (the front end's
// symbol number), 0 for one never defined.
template <typename PositionOf>
void resolve_addresses(CodeBuffer& code, PositionOf position_of) {
    int frame_size = 0;
    for (int q = 1; q < code.top(); q += opcode_size(code.byte(q))) {
        switch (code.byte(q)) {
        case Func:
            frame_size = code.operand(q + 1) + code.operand(q + 3);
            break;
        case Lval:
        case Rval:
            code.patch(q + 1, frame_size - code.operand(q + 1) + 1, base::PatchReason::local);
            break;
        case Call:
            code.patch(q + 1, position_of(code.operand(q + 1)), base::PatchReason::function);
            break;
        default:
            break;
        }
    }
}

}  // namespace compiler
