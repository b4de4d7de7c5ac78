// Address resolution: after parsing, rewrites every Call operand from a
// symbol index to the callee's code position and every local operand from
// a frame index to a frame offset.
#pragma once

void resolve_addresses();
