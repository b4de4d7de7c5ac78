// The floor of the benchmark: a process linked like `compile` that does only
// what no compile can avoid: it reads the source (at most 10000 bytes) and
// writes three files of given sizes.
//
//   floor SOURCE NAME1 SIZE1 NAME2 SIZE2 NAME3 SIZE3
//
// The bytes go out through the same buffered streams the compiler uses, in
// blocks, so that the floor is what reading and writing cost at the least.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: floor SOURCE NAME1 SIZE1 NAME2 SIZE2 NAME3 SIZE3\n");
        return 2;
    }
    std::vector<char> text(10000);
    std::FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr) return 1;
    std::size_t got = std::fread(text.data(), 1, text.size(), in);
    std::fclose(in);
    std::string block(4096, 'x');
    for (std::size_t i = 0; i < got && i < block.size(); ++i) block[i] = text[i];
    for (int k = 0; k < 3; ++k) {
        std::FILE* out = std::fopen(argv[2 + 2 * k], "w");
        if (out == nullptr) return 1;
        long left = std::strtol(argv[3 + 2 * k], nullptr, 10);
        while (left > 0) {
            std::size_t n = left < static_cast<long>(block.size()) ? static_cast<std::size_t>(left) : block.size();
            std::fwrite(block.data(), 1, n, out);
            left -= static_cast<long>(n);
        }
        if (std::fclose(out) != 0) return 1;
    }
    return 0;
}
