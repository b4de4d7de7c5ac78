// Command line: `t3run [--trace] [--stats] [--steps N] file` and the same
// for icoderun. The program's output goes to stdout as it is printed; the
// trace, the one error line and the statistics go to stderr.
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

namespace machines {

namespace {

bool read_file(const char* path, std::string& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    std::size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// A step count: decimal digits only, at most 18 of them.
bool parse_steps(const char* s, std::uint64_t& steps) {
    std::size_t len = std::strlen(s);
    if (len == 0 || len > 18) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    steps = v;
    return true;
}

}  // namespace

int run_command(MachineKind kind, int argc, char** argv) {
    const char* tool = kind == MachineKind::target ? "t3run" : "icoderun";
    const char* file_kind = kind == MachineKind::target ? "prog.t3" : "prog.out";
    bool trace = false, stats = false, usage = false;
    RunOptions options;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(arg, "--stats") == 0) {
            stats = true;
        } else if (std::strcmp(arg, "--steps") == 0) {
            if (i + 1 >= argc || !parse_steps(argv[i + 1], options.step_limit)) usage = true;
            ++i;
        } else if (std::strncmp(arg, "--steps=", 8) == 0) {
            if (!parse_steps(arg + 8, options.step_limit)) usage = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            usage = true;
        } else if (path) {
            usage = true;
        } else {
            path = arg;
        }
    }
    if (usage || !path) {
        std::fprintf(stderr, "usage : %s [--trace] [--stats] [--steps N] %s\n", tool, file_kind);
        return status_usage;
    }
    std::string bytes;
    if (!read_file(path, bytes)) {
        std::fprintf(stderr, "cannot open : %s\n", path);
        return status_cannot_open;
    }
    options.out = stdout;
    options.trace = trace ? stderr : nullptr;
    RunResult result;
    if (kind == MachineKind::target) {
        result = run_t3_text(bytes, path, options);
    } else {
        std::vector<std::uint8_t> code(bytes.begin(), bytes.end());
        result = run_icode_bytes(code, path, options);
    }
    std::fflush(stdout);
    if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
    if (stats)
        std::fprintf(stderr, "instructions %llu\nloads %llu\nstores %llu\ncalls %llu\n",
                     static_cast<unsigned long long>(result.stats.instructions),
                     static_cast<unsigned long long>(result.stats.loads),
                     static_cast<unsigned long long>(result.stats.stores),
                     static_cast<unsigned long long>(result.stats.calls));
    return result.status;
}

}  // namespace machines
