// Helpers of the session tests (session_support.h).
#include "session_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "driver/api.h"
#include "support/files.h"

namespace sessiontest {

// A source for which the compiler writes no t3 text or object still gives an input, with has_t3 or
// has_object false, so tests check loaded() before they drive the session.
machines::SessionInput input_of(const std::string& source) {
    const compiler::Result r = compiler::compile_source(source, "prog.c");
    machines::SessionInput in;
    in.has_t3 = r.t3.written;
    in.t3_text = r.t3.bytes;
    in.t3_name = r.t3_name;
    in.has_object = r.out.written;
    in.object_bytes = r.out.bytes;
    in.object_name = r.out_name;
    in.line_of_position = r.line_of_position;
    in.t3_positions = r.t3_positions;
    for (const compiler::Function& f : r.functions) {
        // The empty braces are the locals, which the loop below fills.
        machines::SessionFunction fn{f.name, f.position, f.parameters, {}};
        for (const compiler::Variable& v : f.locals) fn.locals.push_back({v.name, v.offset, v.size});
        in.functions.push_back(fn);
    }
    for (const compiler::Variable& v : r.globals) in.globals.push_back({v.name, v.offset, v.size});
    return in;
}

// The budget bounds one call of advance, not the whole request: the loop goes on until the session
// no longer answers running.
void run(Session& s, machines::Request r, std::uint64_t budget) {
    s.start(r);
    while (s.advance(budget) == machines::Progress::running) {
    }
}

void run(Session& s, Control c, Drive d) { run(s, machines::Request{.control = c, .drive = d}); }

// Copies the state out, so it can be compared after the session has moved on. The register lists
// differ in layout between the machines, so compare only snapshots of the same machine.
Snapshot snapshot(const Session& s, Machine m) {
    Snapshot n;
    n.where = s.where(m);
    n.pc = s.pc(m);
    if (m == Machine::t3) {
        const machines::T3State& t = s.t3_state();
        n.registers.assign(t.reg.begin(), t.reg.end());
        // The flags follow the registers so that comparing the one list covers them too.
        n.registers.push_back(t.flag_result);
        n.registers.push_back(t.flag_overflow ? 1 : 0);
        n.memory = t.memory;
    } else {
        const machines::IcodeState& i = s.icode_state();
        n.registers = {i.bp, i.rads, i.retv, static_cast<std::int32_t>(i.base)};
        n.stack.assign(i.stack().begin(), i.stack().end());
        n.memory = i.memory;
    }
    n.output = std::string(s.output(m));
    n.error = s.error(m);
    for (const machines::FrameView& f : s.frames(m))
        n.frames.push_back(f.callee + "@" + std::to_string(f.callee_position) + " ->" +
                           std::to_string(f.return_position) + "(" + std::to_string(f.return_line) + ") " +
                           std::to_string(f.bp_at_call));
    // The instruction count is not copied, as where.step already holds it.
    const machines::Stats st = s.stats(m);
    n.loads = st.loads;
    n.stores = st.stores;
    n.calls = st.calls;
    return n;
}

// Registers, stack, memory, error and counters are left out, so unequal snapshots can print the
// same text.
std::string describe(const Snapshot& s) {
    std::string d = "tick " + std::to_string(s.where.tick) + " step " + std::to_string(s.where.step) + " pc " +
                    std::to_string(s.pc) + " line " + std::to_string(s.where.line) + " depth " +
                    std::to_string(s.where.depth) + " out \"" + s.output + "\" frames";
    for (const std::string& f : s.frames) d += " [" + f + "]";
    return d;
}

// Holds only what both machines can share at a stop; step counts and pc belong to each machine's
// own code.
std::string stop_of(const Session& s, Machine m) {
    return "line " + std::to_string(s.line(m)) + " depth " + std::to_string(s.depth(m)) + " out \"" +
           std::string(s.output(m)) + "\"";
}

// A file that cannot be read gives an empty string, not a failure.
std::string example(const std::string& name) {
    return support::read_file(std::filesystem::path(EXAMPLES_DIR) / name).value_or("");
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(EXAMPLES_DIR))
        if (e.path().extension() == ".c") names.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting keeps the order of the parameterized
    // tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sessiontest
