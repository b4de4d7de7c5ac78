// The benchmark of whole-process compiles, run on demand (bench/run.sh):
//
//   bench BINDIR [--runs N] [--no-callgrind] [--variants a,b,...]
//
// BINDIR holds compile-<variant> and floor-<variant> for each way of linking
// (dynamic, static-libstdc++, static; see CMakeLists.txt). For every variant,
// every source shape and the sizes 2500, 5000 and 10000 bytes it writes the
// source into a fresh directory on a memory file system, runs the compiler
// once to learn the sizes of its three outputs, and then runs the compiler
// and the floor (a process of the same linking that only reads the source
// and writes as many bytes, floor.cpp) N times each, alternately. It prints
// per shape and size the median wall time of both, their ratio, the peak
// resident memory of the compile, and, where valgrind is on the machine, the
// instruction counts under callgrind. The growth columns compare each size
// with the half-size source of the same shape: the compile's own work (its
// instructions minus the floor's, or its median time minus the floor's
// without valgrind) should double when the source doubles, or when the
// output doubles for the shape whose output grows faster than its source.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;  // a source of at most n bytes
};

// Pads a source with blanks to exactly n bytes.
std::string pad(std::string text, std::size_t n) {
    if (text.size() < n) text.append(n - text.size(), ' ');
    return text;
}

// Repeats unit(i) for i = 1, 2, ... between head and tail while it fits.
std::string fill(const std::string& head, const std::function<std::string(int)>& unit, const std::string& tail,
                 std::size_t n) {
    std::string body;
    for (int i = 1;; ++i) {
        std::string next = unit(i);
        if (head.size() + body.size() + next.size() + tail.size() > n) break;
        body += next;
    }
    return pad(head + body + tail, n);
}

std::vector<Shape> shapes() {
    return {
        {"functions",
         [](std::size_t n) {
             auto unit = [](int i) {
                 char text[64];
                 std::snprintf(text, sizeof text, "f%d(a,b){return a*b+%d;}\n", i, i);
                 return std::string(text);
             };
             return fill("", unit, "main(){x=f1(2,3);print(x);}\n", n);
         }},
        {"expressions",
         [](std::size_t n) {
             return fill("main(){\n", [](int) { return std::string("x=a*b+c/(d-e)*f-g+h*(i+j)-(k<l)+(m==n);\n"); },
                         "print(x);}\n", n);
         }},
        {"strings",
         [](std::size_t n) {
             return fill("main(){\n", [](int) {
                 return std::string("print(\"the quick brown fox jumps over the lazy dog, 0123456789\\n\");\n");
             }, "}\n", n);
         }},
        {"nesting-lines",
         [](std::size_t n) {
             // k nested ifs, one per line, closed by k braces.
             std::size_t k = (n - 20) / 10;
             std::string text = "main(){\n";
             for (std::size_t i = 0; i < k; ++i) text += "if(x<y){\n";
             text += "x=1;";
             text.append(k, '}');
             return pad(text + "}\n", n);
         }},
        {"nesting-one-line",
         [](std::size_t n) {
             // The same on a single line: every store and jump repeats it.
             std::size_t k = (n - 20) / 10;
             std::string text = "main(){";
             for (std::size_t i = 0; i < k; ++i) text += "if(x<y){ ";
             text += "x=1;";
             text.append(k, '}');
             return pad(text + "}", n);
         }},
        {"globals",
         [](std::size_t n) {
             std::size_t count = n / 24;
             std::string text;
             for (std::size_t i = 1; i <= count; ++i) text += "global_number_" + std::to_string(i) + ";\n";
             text += "main(){global_number_1=global_number_2+global_number_" + std::to_string(count) + ";}\n";
             return pad(text, n);
         }},
    };
}

struct Run {
    double seconds = 0;
    long peak_kb = 0;
    int status = 0;
};

Run run(const std::vector<std::string>& args, const fs::path& cwd, const char* err_file = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int err = open(err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_kb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool have_valgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Instructions executed under callgrind, or -1. The C library copies large
// blocks with "rep movsb", which callgrind counts once per byte; the
// thresholds are raised so that copies count like the loops they are, and
// the counts of a 10000-byte line written a thousand times stay comparable.
long long instructions(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> full = {
        "/usr/bin/env",
        "GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=2147483647:glibc.cpu.x86_rep_stosb_threshold=2147483647",
        "valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    fs::path log = cwd.parent_path() / "callgrind.log";
    run(full, cwd, log.c_str());
    std::string text = read_text(log);
    std::size_t at = text.find("Collected : ");
    if (at == std::string::npos) return -1;
    return std::atoll(text.c_str() + at + 12);
}

struct Measure {
    std::size_t bytes = 0, output = 0;
    double compile_s = 0, floor_s = 0;
    long peak_kb = 0;
    long long ir_compile = -1, ir_floor = -1;
};

std::string growth(double now, double half, double input_ratio) {
    if (half <= 0 || now <= 0) return "    -";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.2f%s", now / half, now / half > 1.25 * input_ratio ? "!" : " ");
    return buf;
}

// An instruction count, or "-" where none was measured.
std::string count_text(long long count) { return count < 0 ? "-" : std::to_string(count); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench BINDIR [--runs N] [--no-callgrind] [--variants a,b,...]\n");
        return 2;
    }
    // bench --write-sources DIR: each shape's 10000-byte source as DIR/SHAPE.c, for the
    // trace benchmark (trace.mjs).
    if (std::strcmp(argv[1], "--write-sources") == 0 && argc > 2) {
        std::error_code made;
        fs::create_directories(argv[2], made);
        for (const Shape& shape : shapes()) {
            fs::path file = fs::path(argv[2]) / (std::string(shape.name) + ".c");
            std::ofstream out(file, std::ios::binary);
            out << shape.make(10000);
            if (!out.flush()) {
                std::fprintf(stderr, "bench: cannot write %s\n", file.c_str());
                return 1;
            }
        }
        return 0;
    }
    fs::path bindir = fs::absolute(argv[1]);
    int runs = 21;
    bool callgrind = have_valgrind();
    std::vector<std::string> variants = {"dynamic", "static-libstdc++", "static"};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-callgrind") == 0) {
            callgrind = false;
        } else if (std::strcmp(argv[i], "--variants") == 0 && i + 1 < argc) {
            variants.clear();
            std::stringstream list(argv[++i]);
            for (std::string v; std::getline(list, v, ',');) variants.push_back(v);
        }
    }
    fs::path root = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                    ("bench-" + std::to_string(getpid()));
    fs::path work = root / "run";
    fs::create_directories(work);
    const std::size_t sizes[] = {2500, 5000, 10000};
    std::printf("%d runs per median; instruction counts %s\n", runs, callgrind ? "under callgrind" : "not measured");
    std::printf("growth: the compile's own work (%s minus the floor's) against the half-size source;\n"
                "        '!' marks more than 1.25 times the growth of the input (or of the output, where it is\n"
                "        larger)\n",
                callgrind ? "instructions" : "median time");
    int faults = 0;
    for (const std::string& variant : variants) {
        std::string compile = (bindir / ("compile-" + variant)).string();
        std::string floor = (bindir / ("floor-" + variant)).string();
        if (!fs::exists(compile) || !fs::exists(floor)) {
            std::printf("\n%s: not built, skipped\n", variant.c_str());
            continue;
        }
        std::printf("\n== %s linking\n", variant.c_str());
        std::printf("%-17s %6s %10s %9s %9s %6s %9s %13s %13s %7s %7s\n", "shape", "bytes", "out bytes", "compile",
                    "floor", "ratio", "peak KB", "Ir compile", "Ir floor", "growth", "output");
        for (const Shape& shape : shapes()) {
            std::map<std::size_t, Measure> m;
            for (std::size_t n : sizes) {
                std::string source = shape.make(n);
                fs::remove_all(work);
                fs::create_directories(work);
                std::ofstream(work / "prog.c", std::ios::binary) << source;
                Run first = run({compile, "prog.c"}, work);
                if (first.status != 0) {
                    std::printf("%-17s %6zu  compile failed with status %d\n", shape.name, n, first.status);
                    ++faults;
                    continue;
                }
                std::size_t t3 = fs::file_size(work / "prog.t3"), out = fs::file_size(work / "prog.out"),
                            lst = fs::file_size(work / "prog.lst");
                std::vector<std::string> floor_args = {floor,      "prog.c",   "f.t3",
                                                       std::to_string(t3),     "f.out", std::to_string(out),
                                                       "f.lst",    std::to_string(lst)};
                std::vector<double> tc, tf;
                long peak = 0;
                for (int r = 0; r < runs; ++r) {
                    Run c = run({compile, "prog.c"}, work);
                    Run f = run(floor_args, work);
                    tc.push_back(c.seconds);
                    tf.push_back(f.seconds);
                    peak = std::max(peak, c.peak_kb);
                }
                Measure& x = m[n];
                x.bytes = source.size();
                x.output = t3 + out + lst;
                x.compile_s = median(tc);
                x.floor_s = median(tf);
                x.peak_kb = peak;
                if (callgrind) {
                    x.ir_compile = instructions({compile, "prog.c"}, work);
                    x.ir_floor = instructions(floor_args, work);
                }
                std::string g = "    -", go = "    -";
                if (m.count(n / 2)) {
                    const Measure& h = m[n / 2];
                    double output_ratio = static_cast<double>(x.output) / static_cast<double>(h.output);
                    double allowed = std::max(2.0, output_ratio);
                    if (callgrind && x.ir_compile > 0 && h.ir_compile > 0) {
                        g = growth(static_cast<double>(x.ir_compile - x.ir_floor),
                                   static_cast<double>(h.ir_compile - h.ir_floor), allowed);
                    } else {
                        g = growth(x.compile_s - x.floor_s, h.compile_s - h.floor_s, allowed);
                    }
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "%5.2f", output_ratio);
                    go = buf;
                }
                std::printf("%-17s %6zu %10zu %7.3fms %7.3fms %6.2f %9ld %13s %13s %7s %7s\n", shape.name, x.bytes,
                            x.output, x.compile_s * 1e3, x.floor_s * 1e3, x.compile_s / x.floor_s, x.peak_kb,
                            count_text(x.ir_compile).c_str(), count_text(x.ir_floor).c_str(), g.c_str(), go.c_str());
                std::fflush(stdout);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return faults == 0 ? 0 : 1;
}
