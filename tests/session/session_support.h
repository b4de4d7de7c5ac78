// Helpers of the session tests: a source compiled in this process into a
// session's input, controls run to their end, and whole-track comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machines/session.h"

namespace sessiontest {

using machines::Control;
using machines::Drive;
using machines::Machine;
using machines::Session;

// Compiles `source` as prog.c and fills a session's input from the result.
machines::SessionInput input_of(const std::string& source);

// Starts the control and advances it in slices of `budget` until it is done.
void run(Session& s, machines::Request r, std::uint64_t budget = 1000);
void run(Session& s, Control c, Drive d = Drive::both);

// Everything a view reads of one machine, to compare two sessions or two
// moments of one.
struct Snapshot {
    machines::Where where;
    std::size_t pc = 0;
    std::vector<std::int32_t> registers;  // t3: the 33 registers and flags; icode: bp, rads, retv, base
    std::vector<std::int32_t> stack;
    std::vector<std::int32_t> memory;
    std::string output;
    std::string error;
    std::vector<std::string> frames;      // "callee@position ->return(line) bp"
    std::uint64_t loads = 0, stores = 0, calls = 0;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const Session& s, Machine m);
std::string describe(const Snapshot& s);

// "line L depth D out \"...\"" of a machine.
std::string stop_of(const Session& s, Machine m);

// The source of an example.
std::string example(const std::string& name);
std::vector<std::string> example_names();

}  // namespace sessiontest
