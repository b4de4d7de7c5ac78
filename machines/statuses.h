// The exit statuses of both machines by name, each with what it means in
// plain words for someone learning what their program did. The page shows
// these words beside a status; the rows stand in status order.
#pragma once

#include <array>

#include "machines/machine.h"

namespace machines {

struct StatusInfo {
    Status status;
    const char* name;
    const char* meaning;
};

constexpr int status_count = 11;

constexpr std::array<StatusInfo, status_count> status_table{{
    {status_stopped, "stopped", "the program ended with its stop"},
    {status_usage, "usage", "the run tool was called with a bad command line"},
    {status_cannot_open, "cannot_open", "the program's file cannot be opened or read"},
    {status_bad_line, "bad_line", "a line of the assembly text cannot be read"},
    {status_bad_object, "bad_object", "the object file is malformed"},
    {status_undefined, "undefined",
     "a jump to an undefined label / a call of a function never defined"},
    {status_division_by_zero, "division_by_zero", "division by zero"},
    {status_bad_address, "bad_address", "a memory address outside memory"},
    {status_step_limit, "step_limit", "the step limit was reached"},
    {status_stack_empty, "stack_empty", "a value was taken from the empty operand stack"},
    {status_bad_jump, "bad_jump", "control went where no instruction is"},
}};

constexpr bool status_table_in_order() {
    for (int i = 0; i < status_count; ++i)
        if (status_table[i].status != i) return false;
    return true;
}
static_assert(status_table_in_order(), "status_table rows must stand in status order");

// A run that reached the step limit, in words: `endless_before`, the
// number of steps, `endless_after` ("did not end within 50000000 steps: an
// endless loop?").
constexpr const char* endless_before = "did not end within ";
constexpr const char* endless_after = " steps: an endless loop?";

}  // namespace machines
