// Command line: `t3run [--trace | --trace=FILE] [--stats] [--steps N] file`
// and the same for icoderun, besides --help and --version. The program's
// output goes to stdout as it is printed; the trace (or its file), the one
// error line and the statistics go to stderr.
#include "machines/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machines/icode_machine.h"
#include "machines/machine.h"
#include "machines/t3.h"

// The project's CMake defines the version for every target; a build of
// these sources outside it (the fuzz targets) prints none.
#ifndef COMPILE_VERSION
#define COMPILE_VERSION "(no version)"
#endif

namespace machines {

namespace {

// Turns a command line into one run of a machine and an exit status. The arguments are first read
// completely into a Command, and only then does run_command act on them: help, version and usage
// errors end early, otherwise the whole input file is loaded, the trace file opened and the bytes
// handed to the machine that `kind` selects. The RunResult that comes back supplies the error
// line, the statistics and the status. read_file returns false both when the file cannot be opened
// and when reading breaks off, so its caller has one failure to handle.
bool read_file(const char* path, std::string& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    std::size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart. Bytes
    // read before the error stay in `bytes`, so the result must be checked.
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// A step count: decimal digits only, at most 18 of them.
bool parse_steps(const char* s, std::uint64_t& steps) {
    std::size_t len = std::strlen(s);
    // The largest accepted value, 18 nines, is below 2^64 (about 1.8 * 10^19), so the sum below
    // cannot overflow. The empty text of a bare "--steps=" is refused here too.
    if (len == 0 || len > 18) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    // Stored only on success, so a refused text leaves the caller's value as it was.
    steps = v;
    return true;
}

// What each tool's --help prints: its usage, the options both share, then
// its exit statuses.
const char* const t3run_usage =
    "usage : t3run [--trace | --trace=FILE] [--stats] [--steps N] prog.t3\n"
    "Runs prog.t3, the assembly text that compile writes for the target machine.\n";

const char* const icoderun_usage =
    "usage : icoderun [--trace | --trace=FILE] [--stats] [--steps N] prog.out\n"
    "Runs prog.out, the icode object file that compile writes.\n";

// The default step count is written out in this text, while Command takes it from
// DEFAULT_STEP_LIMIT; the two have to be changed together.
const char* const options_help =
    "What the program prints goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --trace         one line per executed instruction on standard error\n"
    "  --trace=FILE    the same lines into FILE\n"
    "  --stats         at the end, instructions, loads, stores and calls on standard error\n"
    "  --steps N       stop the program after N instructions (default 50000000, 0: no limit)\n"
    "  --help          this text\n"
    "  --version       the name and version of this program\n"
    "\n"
    "Exit status:\n"
    "   0  the program stopped\n"
    "   1  bad command line\n"
    "   2  a file cannot be opened, read or written\n";

// Printed straight after options_help, so it continues that text's list of statuses from 0 to 2.
const char* const t3run_statuses =
    "   3  a line of the assembly text cannot be read\n"
    "   5  a jump or call to a label that no line defines\n"
    "   6  division by zero\n"
    "   7  a memory word outside memory\n"
    "   8  the step limit\n"
    "  10  control goes where no instruction is\n";

const char* const icoderun_statuses =
    "   4  a bad object file\n"
    "   5  a call of a function that is never defined\n"
    "   6  division by zero\n"
    "   7  a memory word outside memory\n"
    "   8  the step limit\n"
    "   9  a pop from an empty stack\n"
    "  10  control goes where no instruction is\n";

// The command line as read.
struct Command {
    // `usage` marks a bad command line. It is only recorded while reading, so that a --help
    // anywhere on the line still takes effect.
    bool help = false, version = false, usage = false;
    bool trace = false, stats = false;
    const char* trace_file = nullptr;  // --trace=FILE
    std::uint64_t steps = DEFAULT_STEP_LIMIT;
    const char* path = nullptr;
};

Command read_command(int argc, char** argv) {
    Command c;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            c.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            c.version = true;
        } else if (std::strcmp(arg, "--trace") == 0) {
            c.trace = true;
        } else if (std::strncmp(arg, "--trace=", 8) == 0) {
            c.trace = true;
            // Skips the 8 characters of "--trace=". A plain --trace that comes later does not
            // clear the file, so the trace still goes there.
            c.trace_file = arg + 8;
            if (*c.trace_file == '\0') c.usage = true;
        } else if (std::strcmp(arg, "--stats") == 0) {
            c.stats = true;
        } else if (std::strcmp(arg, "--steps") == 0) {
            // The bound is tested first, so parse_steps never gets the null pointer that ends
            // argv.
            if (i + 1 >= argc || !parse_steps(argv[i + 1], c.steps)) c.usage = true;
            // Steps over the value even when it was refused, so that it is not taken for the
            // program's path.
            ++i;
        } else if (std::strncmp(arg, "--steps=", 8) == 0) {
            if (!parse_steps(arg + 8, c.steps)) c.usage = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" does not come here: it falls through and counts as a path.
            c.usage = true;
        } else if (c.path) {
            c.usage = true;
        } else {
            c.path = arg;
        }
    }
    if (!c.path) c.usage = true;
    return c;
}

}  // namespace

int run_command(MachineKind kind, int argc, char** argv) {
    const bool target = kind == MachineKind::target;
    const char* tool = target ? "t3run" : "icoderun";
    const Command c = read_command(argc, argv);
    // Help is tested before version, and both before usage, since `t3run --help` names no file and
    // so has usage set as well.
    if (c.help) {
        std::fputs(target ? t3run_usage : icoderun_usage, stdout);
        std::fputs(options_help, stdout);
        std::fputs(target ? t3run_statuses : icoderun_statuses, stdout);
        return status_stopped;
    }
    if (c.version) {
        std::printf("%s %s\n", tool, COMPILE_VERSION);
        return status_stopped;
    }
    if (c.usage) {
        std::fprintf(stderr, "usage : %s [--trace] [--stats] [--steps N] %s\n", tool, target ? "prog.t3" : "prog.out");
        return status_usage;
    }
    std::string bytes;
    // Loaded before the trace file is opened: mode "w" empties an existing file, and a mistyped
    // input path should not cost an earlier trace.
    if (!read_file(c.path, bytes)) {
        std::fprintf(stderr, "cannot open : %s\n", c.path);
        return status_cannot_open;
    }
    RunOptions options;
    options.step_limit = c.steps;
    options.out = stdout;
    options.trace = c.trace ? stderr : nullptr;
    std::FILE* trace_file = nullptr;
    if (c.trace_file) {
        trace_file = std::fopen(c.trace_file, "w");
        if (!trace_file) {
            std::fprintf(stderr, "cannot write : %s\n", c.trace_file);
            return status_cannot_open;
        }
        options.trace = trace_file;
    }
    RunResult result;
    if (target) {
        result = run_t3_text(bytes, c.path, options);
    } else {
        // The icode machine takes unsigned bytes; a char holding -1 becomes 255 in this copy.
        std::vector<std::uint8_t> code(bytes.begin(), bytes.end());
        result = run_icode_bytes(code, c.path, options);
    }
    // stdout may be buffered while stderr is not, so the program's output is pushed out before the
    // error line and the statistics follow it.
    std::fflush(stdout);
    // Closes only a file opened here; with plain --trace the stream is stderr, which is still
    // needed below.
    if (trace_file) std::fclose(trace_file);
    if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
    // Printed for a run that ended in an error too.
    if (c.stats)
        std::fprintf(stderr, "instructions %llu\nloads %llu\nstores %llu\ncalls %llu\n",
                     static_cast<unsigned long long>(result.stats.instructions),
                     static_cast<unsigned long long>(result.stats.loads),
                     static_cast<unsigned long long>(result.stats.stores),
                     static_cast<unsigned long long>(result.stats.calls));
    return result.status;
}

}  // namespace machines
