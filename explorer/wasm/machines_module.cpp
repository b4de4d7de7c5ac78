// The run view's machines in WebAssembly: a flat C interface for the run
// worker (explorer/src/run/session_api.js) over the machines library. It
// holds no run logic of its own:
//
//   - one machines::Session (machines/session.h) for the run view: the
//     program on both machines, every control forward and back, the time
//     line; the worker starts a control and advances it by budgets.
//       run_input_begin, run_input_bytes, run_input_ints, run_load
//       run_load_status, run_load_error, run_pc_count, run_places
//       run_set_breakpoints, run_start, run_advance, run_step, run_cancel
//       run_view, run_output, run_output_size, run_memory, run_where
//   - numbered jobs that run the same program from the start to its end on
//     both machines, by budgets too, apart from the session: the run behind
//     the page's verdict (which also watches for two shapes of program:
//     the target's save stack reaching the globals, an icode Fetch of the
//     word at bp, so it steps one instruction per library call) and the runs
//     of window.explorer.runToEnd (the run tools' own loop, machines::advance).
//       run_job_start, run_job_advance, run_job_result, run_job_output,
//       run_job_output_size, run_job_drop
//
// Machines are numbered 0 (target, .t3) and 1 (icode, .out). Texts come
// back as JSON whose strings hold one character per byte (explorer/wasm/
// json.h); a returned pointer stays valid until the next call.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/registers.h"
#include "explorer/wasm/json.h"
#include "icode/opcodes.h"
#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/session.h"
#include "machines/t3.h"

namespace {

using explorer::JsonWriter;
using machines::Machine;

// A count handed over from JavaScript as a double: negative or NaN is 0,
// past the 64-bit range the largest count.
std::uint64_t count_of(double d) {
    if (!(d > 0)) return 0;
    if (d >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

Machine machine_of(int m) { return m == 0 ? Machine::t3 : Machine::icode; }

// ---- the session ------------------------------------------------------------

struct Module {
    machines::SessionInput input;
    std::unique_ptr<machines::Session> session;
    std::string text;                  // the last JSON answer
    std::vector<std::int32_t> ints;    // the last table answered
};
Module module;

// The functions and globals as the worker writes them, one per line:
//   f NAME POSITION PARAMETERS   a function; its locals follow as
//   l NAME OFFSET SIZE
//   g NAME OFFSET SIZE           a global
void read_symbols(const std::string& text, machines::SessionInput& in) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "f") {
            machines::SessionFunction f;
            fields >> f.name >> f.position >> f.parameters;
            in.functions.push_back(std::move(f));
        } else if (kind == "l" || kind == "g") {
            machines::SessionVariable v;
            fields >> v.name >> v.offset >> v.size;
            if (kind == "g") in.globals.push_back(std::move(v));
            else if (!in.functions.empty()) in.functions.back().locals.push_back(std::move(v));
        }
    }
}

void write_status(JsonWriter& json, std::optional<int> status) {
    if (status) json.number(*status);
    else json.null();
}

void write_where(JsonWriter& json, const machines::Session& s, Machine m) {
    const machines::Where w = s.where(m);
    json.open('{');
    json.key("step"); json.number(static_cast<long long>(w.step));
    json.key("line");
    if (w.line > 0) json.number(w.line);
    else json.null();
    json.key("depth"); json.number(static_cast<long long>(w.depth));
    json.key("status"); write_status(json, w.status);
    json.close('}');
}

void write_ints(JsonWriter& json, std::span<const std::int32_t> values) {
    json.open('[');
    for (std::int32_t v : values) {
        json.item();
        json.number(v);
    }
    json.close(']');
}

// The frames shown: the outermost `outer` and the innermost up to `shown`
// in all, so that deep recursion costs little to draw.
constexpr std::size_t frames_shown = 64, frames_outer = 16;

void write_view(JsonWriter& json, const machines::Session& s, Machine m) {
    const bool t3 = m == Machine::t3;
    json.open('{');
    json.key("ticks"); json.number(static_cast<long long>(s.tick(m)));
    json.key("steps"); json.number(static_cast<long long>(s.steps(m)));
    const std::optional<int> status = s.status(m);
    json.key("status"); json.number(status ? *status : -1);
    json.key("error"); json.bytes(status && *status > 0 ? s.error(m) : "");
    json.key("pc"); json.number(static_cast<long long>(s.pc(m)));
    json.key("position"); json.number(s.position(m));
    json.key("line"); json.number(s.line(m));
    if (t3) {
        const machines::T3State& st = s.t3_state();
        json.key("bp"); json.number(st.reg[base::reg_bp]);
        json.key("regs"); write_ints(json, std::span<const std::int32_t>(st.reg.data(), base::register_count));
        const machines::Flags f = st.flags();
        json.key("flags"); json.number((f.z ? 1 : 0) | (f.n ? 2 : 0) | (f.v ? 4 : 0));
        json.key("stack"); write_ints(json, {});
        json.key("base"); json.number(0);
    } else {
        const machines::IcodeState& st = s.icode_state();
        json.key("bp"); json.number(st.bp);
        const std::int32_t regs[] = {st.bp, st.rads, st.retv};
        json.key("regs"); write_ints(json, regs);
        json.key("flags"); json.number(0);
        json.key("stack"); write_ints(json, st.stack());
        json.key("base"); json.number(static_cast<long long>(st.base));
    }
    const std::size_t depth = s.depth(m);
    json.key("frames");
    json.open('[');
    for (std::size_t i = 0; i < depth; ++i) {
        if (depth > frames_shown && i == frames_outer) i = depth - (frames_shown - frames_outer);
        const machines::FrameView f = s.frame(m, i);
        json.open('[');
        json.item(); json.number(f.callee_position);
        json.item(); json.number(f.return_position);
        json.item(); json.number(f.bp_at_call);
        json.item(); json.bytes(f.callee);
        json.item(); json.number(f.return_line);
        json.close(']');
    }
    json.close(']');
    json.key("frameCount"); json.number(static_cast<long long>(depth));
    const machines::Stats st = s.stats(m);
    json.key("stats");
    json.open('[');
    for (std::uint64_t v : {st.instructions, st.loads, st.stores, st.calls}) {
        json.item();
        json.number(static_cast<long long>(v));
    }
    json.close(']');
    json.key("snapshots"); json.number(static_cast<long long>(s.snapshot_count(m)));
    json.key("interval"); json.number(static_cast<long long>(s.snapshot_interval(m)));
    json.key("historyBytes"); json.number(static_cast<long long>(s.history_bytes(m)));
    json.close('}');
}

machines::Control control_of(int c) {
    using machines::Control;
    constexpr Control all[] = {Control::step, Control::back_step, Control::line, Control::back_line,
                               Control::over, Control::back_over, Control::out, Control::back_out,
                               Control::run, Control::back_run, Control::run_to_line, Control::seek,
                               Control::reset};
    return c >= 0 && c < static_cast<int>(std::size(all)) ? all[c] : Control::step;
}

// ---- the runs to the end ------------------------------------------------------

// One machine run from the start to its end, apart from the session.
template <class M>
struct Run {
    typename M::Program program;
    typename M::State state;
    bool loaded = false;
    machines::RunResult load;  // the load's status and error when not loaded
};

struct Job {
    std::uint64_t limit = machines::DEFAULT_STEP_LIMIT;
    bool watch = false;  // step by step, watching for the shapes
    Run<machines::T3Machine> t3;
    Run<machines::IcodeMachine> icode;
    std::int32_t max_sp = 0;        // the target's highest sp
    bool read_frame_word = false;   // an icode Fetch read the word at bp
};

std::map<int, std::unique_ptr<Job>> jobs;
int next_job = 1;

bool over(machines::Event e) { return e == machines::Event::stop || e == machines::Event::error; }

bool advance_t3(Job& job, std::uint64_t budget) {
    auto& r = job.t3;
    if (!r.loaded || r.state.end != machines::Event::none) return true;
    if (!job.watch) {
        for (std::uint64_t done = 0; done < budget;) {
            const std::uint64_t before = r.state.steps;
            const machines::Event e = machines::advance<machines::T3Machine, false>(
                r.program, r.state, job.limit, budget - done, nullptr);
            if (over(e)) return true;
            done += std::max<std::uint64_t>(1, r.state.steps - before);
        }
        return false;
    }
    for (std::uint64_t i = 0; i < budget; ++i) {
        if (over(machines::step_t3(r.program, r.state, job.limit))) return true;
        job.max_sp = std::max(job.max_sp, r.state.reg[base::reg_sp]);
    }
    return false;
}

bool advance_icode(Job& job, std::uint64_t budget) {
    auto& r = job.icode;
    if (!r.loaded || r.state.end != machines::Event::none) return true;
    if (!job.watch) {
        for (std::uint64_t done = 0; done < budget;) {
            const std::uint64_t before = r.state.steps;
            const machines::Event e = machines::advance<machines::IcodeMachine, false>(
                r.program, r.state, job.limit, budget - done, nullptr);
            if (over(e)) return true;
            done += std::max<std::uint64_t>(1, r.state.steps - before);
        }
        return false;
    }
    const machines::IcodeProgram& p = r.program;
    machines::IcodeState& m = r.state;
    for (std::uint64_t i = 0; i < budget; ++i) {
        if (!job.read_frame_word && m.pc >= 1 && m.pc < p.code_top && p.starts_at(m.pc) &&
            p.code[static_cast<std::size_t>(m.pc)] == compiler::Fetch && m.depth > m.base && m.stack_words[m.depth - 1] == m.bp)
            job.read_frame_word = true;
        if (over(machines::step_icode(p, m, job.limit))) return true;
    }
    return false;
}

// A run's end: status, steps, error, the source line it stood at (0 for
// none) and its frame pointer, by which the page tells a call stack that
// ran past the end of memory.
template <class M>
void write_run(JsonWriter& json, const Run<M>& r, Machine m, std::int32_t bp) {
    json.open('{');
    json.key("status"); json.number(r.loaded ? r.state.status : r.load.status);
    json.key("steps"); json.number(static_cast<long long>(r.loaded ? r.state.steps : 0));
    json.key("error"); json.bytes(r.loaded ? r.state.error : r.load.error);
    const int line = r.loaded && module.session ? module.session->line_of_pc(m, static_cast<std::size_t>(r.state.pc)) : 0;
    json.key("line"); json.number(line);
    json.key("bp"); json.number(r.loaded ? bp : 0);
    json.close('}');
}

Job* job_at(int id) {
    auto it = jobs.find(id);
    return it == jobs.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

// ---- loading ------------------------------------------------------------------

// A new program is given field by field, then loaded by run_load.
EMSCRIPTEN_KEEPALIVE void run_input_begin() { module.input = machines::SessionInput{}; }

// Fields of bytes: 0 the .t3 text, 1 the object file, 2 the .t3 file's name,
// 3 the object file's name, 4 the functions and globals (read_symbols).
// The text and the object file are there when given, even empty.
EMSCRIPTEN_KEEPALIVE void run_input_bytes(int field, const char* bytes, int len) {
    const std::string value(bytes, static_cast<std::size_t>(std::max(len, 0)));
    machines::SessionInput& in = module.input;
    switch (field) {
    case 0: in.has_t3 = true; in.t3_text = value; break;
    case 1: in.has_object = true; in.object_bytes = value; break;
    case 2: in.t3_name = value; break;
    case 3: in.object_name = value; break;
    case 4: read_symbols(value, in); break;
    default: break;
    }
}

// Fields of integers: 0 the source line of each code position, 1 the code
// position of each line of the .t3 text.
EMSCRIPTEN_KEEPALIVE void run_input_ints(int field, const std::int32_t* values, int n) {
    std::vector<int> v(values, values + std::max(n, 0));
    if (field == 0) module.input.line_of_position = std::move(v);
    else if (field == 1) module.input.t3_positions = std::move(v);
}

// Starts the session on the program given; the jobs run on as they were.
EMSCRIPTEN_KEEPALIVE void run_load() {
    module.session = std::make_unique<machines::Session>(std::move(module.input));
    module.input = machines::SessionInput{};
}

EMSCRIPTEN_KEEPALIVE int run_load_status(int m) { return module.session ? module.session->load_status(machine_of(m)) : 0; }
EMSCRIPTEN_KEEPALIVE const char* run_load_error(int m) {
    return module.session ? module.session->load_error(machine_of(m)).c_str() : "";
}

// The places of a machine's pcs: run_pc_count of them, each three words:
// source line (0 for none), code position (0 for none) and, on the target,
// the line of the .t3 text.
EMSCRIPTEN_KEEPALIVE int run_pc_count(int m) {
    return module.session ? static_cast<int>(module.session->pc_count(machine_of(m))) : 0;
}
EMSCRIPTEN_KEEPALIVE const std::int32_t* run_places(int m) {
    module.ints.clear();
    if (!module.session) return nullptr;
    const machines::Session& s = *module.session;
    const Machine which = machine_of(m);
    const std::size_t n = s.pc_count(which);
    const auto& code = s.t3_program().code;
    for (std::size_t pc = 0; pc < n; ++pc) {
        module.ints.push_back(s.line_of_pc(which, pc));
        module.ints.push_back(s.position_of_pc(which, pc));
        module.ints.push_back(which == Machine::t3 && pc < code.size() ? code[pc].line : 0);
    }
    return module.ints.data();
}

// ---- controls -----------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE void run_set_breakpoints(const std::int32_t* lines, int n) {
    if (module.session) module.session->set_breakpoints(std::vector<int>(lines, lines + std::max(n, 0)));
}

// Starts a control: 0 step, 1 back_step, 2 line, 3 back_line, 4 over,
// 5 back_over, 6 out, 7 back_out, 8 run, 9 back_run, 10 run_to_line,
// 11 seek, 12 reset (machines::Control in that order); drive 0 the target,
// 1 the icode machine, 2 both; `line` for run_to_line, the ticks for seek.
EMSCRIPTEN_KEEPALIVE void run_start(int control, int drive, int line, double t3_tick, double icode_tick) {
    if (!module.session) return;
    machines::Request r;
    r.control = control_of(control);
    r.drive = drive == 0 ? machines::Drive::t3 : drive == 1 ? machines::Drive::icode : machines::Drive::both;
    r.line = line;
    r.t3_tick = count_of(t3_tick);
    r.icode_tick = count_of(icode_tick);
    module.session->start(r);
}

// Advances the control by at most `budget` instructions; 1 when it is over
// (or none was under way).
EMSCRIPTEN_KEEPALIVE int run_advance(double budget) {
    if (!module.session) return 1;
    return module.session->advance(count_of(budget)) == machines::Progress::running ? 0 : 1;
}

// A `step` control in one call: one instruction on each machine the drive
// moves (0 the target, 1 the icode machine, 2 both); 1 when none of them
// can go on.
EMSCRIPTEN_KEEPALIVE int run_step(int drive) {
    if (!module.session) return 1;
    const machines::Drive d = drive == 0 ? machines::Drive::t3 : drive == 1 ? machines::Drive::icode : machines::Drive::both;
    return module.session->step_once(d) ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void run_cancel() {
    if (module.session) module.session->cancel();
}

// ---- what the view shows --------------------------------------------------------

// One machine's state as JSON: ticks, steps (as --stats), status (-1 while
// running), error, pc, position, line, bp, regs, flags, stack, base,
// frames (outermost first, [callee position, return position, bp at the
// call, callee name, return line]; of a deep stack the 16 outermost and the
// innermost), frameCount, stats (instructions, loads, stores, calls),
// snapshots, interval, historyBytes.
EMSCRIPTEN_KEEPALIVE const char* run_view(int m) {
    JsonWriter json;
    if (module.session) write_view(json, *module.session, machine_of(m));
    module.text = std::move(json.text);
    return module.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* run_output(int m) {
    return module.session ? module.session->output(machine_of(m)).data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE double run_output_size(int m) {
    return module.session ? static_cast<double>(module.session->output(machine_of(m)).size()) : 0;
}

// The machine's memory, its 65536 words.
EMSCRIPTEN_KEEPALIVE const std::int32_t* run_memory(int m) {
    if (!module.session) return nullptr;
    return machine_of(m) == Machine::t3 ? module.session->t3_state().memory.data()
                                        : module.session->icode_state().memory.data();
}

// Where both machines stand, as JSON: {t3, icode} each {step, line, depth,
// status}, line null in the start-up code, status null until the run has
// ended; a machine that did not load is null.
EMSCRIPTEN_KEEPALIVE const char* run_where() {
    JsonWriter json;
    json.open('{');
    for (const Machine m : {Machine::t3, Machine::icode}) {
        json.key(m == Machine::t3 ? "t3" : "icode");
        if (module.session && module.session->loaded(m)) write_where(json, *module.session, m);
        else json.null();
    }
    json.key("following");
    const char* names[] = {"both", "t3", "icode"};
    json.bytes(module.session ? names[static_cast<int>(module.session->following())] : "both");
    json.close('}');
    module.text = std::move(json.text);
    return module.text.c_str();
}

// ---- the runs to the end ----------------------------------------------------------

// A run of the session's program from the start with the step limit (0:
// none) on the machines of `which` (1 the target, 2 the icode machine,
// 3 both; one left out reads as a file that loaded and never ran);
// `watch` 1 for the run behind the verdict. Answers its number.
EMSCRIPTEN_KEEPALIVE int run_job_start(double limit, int watch, int which) {
    auto job = std::make_unique<Job>();
    job->limit = count_of(limit);
    job->watch = watch != 0;
    if (module.session) {
        const machines::SessionInput& in = module.session->input();
        if (which & 1) job->t3.loaded = machines::load_t3(in.t3_text, in.t3_name, job->t3.program, job->t3.load);
        if (which & 2) job->icode.loaded = machines::load_icode(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(in.object_bytes.data()), in.object_bytes.size()),
            in.object_name, job->icode.program, job->icode.load);
        job->max_sp = job->t3.state.reg[base::reg_sp];
    }
    const int id = next_job++;
    jobs[id] = std::move(job);
    return id;
}

// Runs a job's two machines by at most `budget` instructions each; 1 when
// both have ended.
EMSCRIPTEN_KEEPALIVE int run_job_advance(int id, double budget) {
    Job* job = job_at(id);
    if (!job) return 1;
    const std::uint64_t b = count_of(budget);
    const bool t3 = advance_t3(*job, b);
    const bool icode = advance_icode(*job, b);
    return t3 && icode ? 1 : 0;
}

// {t3, icode} of {status, steps, error, line, bp}, and maxSp, readFrameWord.
EMSCRIPTEN_KEEPALIVE const char* run_job_result(int id) {
    JsonWriter json;
    if (Job* job = job_at(id)) {
        json.open('{');
        json.key("t3"); write_run(json, job->t3, Machine::t3, job->t3.state.reg[base::reg_bp]);
        json.key("icode"); write_run(json, job->icode, Machine::icode, job->icode.state.bp);
        json.key("maxSp"); json.number(job->max_sp);
        json.key("readFrameWord"); json.boolean(job->read_frame_word);
        json.close('}');
    }
    module.text = std::move(json.text);
    return module.text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* run_job_output(int id, int m) {
    Job* job = job_at(id);
    if (!job) return nullptr;
    return m == 0 ? job->t3.state.output.data() : job->icode.state.output.data();
}
EMSCRIPTEN_KEEPALIVE double run_job_output_size(int id, int m) {
    Job* job = job_at(id);
    if (!job) return 0;
    return static_cast<double>(m == 0 ? job->t3.state.output.size() : job->icode.state.output.size());
}

EMSCRIPTEN_KEEPALIVE void run_job_drop(int id) { jobs.erase(id); }

}  // extern "C"
