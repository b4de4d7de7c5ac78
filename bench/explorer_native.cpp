// The native side of the explorer benchmark: the in-memory compile of one
// source file, repeated, timed in process (no start-up, no files), so that
// it compares with the same call in the page's WebAssembly build.
//   explorer_native FILE RUNS   prints the median and the fastest in microseconds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/api.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: explorer_native FILE RUNS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const int runs = std::max(1, std::atoi(argv[2]));
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        compiler::Result result = compiler::compile_source(source, "prog.c");
        auto end = std::chrono::steady_clock::now();
        bytes = result.t3.bytes.size() + result.lst.bytes.size() + result.out.bytes.size();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %zu\n", times[times.size() / 2], times.front(), bytes);
    return 0;
}
