// The command line over the compile: its own checks come first (usage,
// path length, overwriting the source, reading it), then the compile, with
// a sink that creates each output file only when its step is reached, so
// an error while reading or parsing leaves every earlier output file
// untouched. The messages are printed at the end, all of them.
#include "driver/driver.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <memory>

#include "base/limits.h"
#include "driver/compilation.h"

namespace compiler {

namespace {

constexpr char kUsage[] = "usage : compile source\n";
constexpr char kCannotOpen[] = "cannot open : %s\n";
constexpr char kOverwrite[] = "output would overwrite source : %s\n";

// Length of a leading run of components made only of dots, each ended by "/".
std::size_t dot_prefix_length(const char* arg) {
    std::size_t kept = 0;
    for (;;) {
        std::size_t dots = std::strspn(arg + kept, ".");
        if (dots == 0 || arg[kept + dots] != '/') return kept;
        kept += dots + 1;
    }
}

// The sink of the command line: each output a file, created when the
// compile begins it; the writer hands it whole blocks, so the stream keeps
// no buffer of its own.
class FileSink : public OutputSink {
public:
    explicit FileSink(const OutputNames& names) : names_(names) {}
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() {
        if (file_ != nullptr) std::fclose(file_);
    }

    bool begin(OutputKind kind, base::Writer& writer) override {
        const std::string& name = kind == OutputKind::t3 ? names_.t3 : kind == OutputKind::out ? names_.out : names_.lst;
        file_ = std::fopen(name.c_str(), kind == OutputKind::out ? "wb" : "w");
        if (file_ == nullptr) return false;
        std::setvbuf(file_, nullptr, _IONBF, 0);
        writer.to_file(file_);
        return true;
    }

    // False when a write or the close failed.
    bool end(OutputKind, base::Writer& writer) override {
        bool failed = !writer.flush();
        failed = std::ferror(file_) != 0 || failed;
        failed = std::fclose(file_) != 0 || failed;
        file_ = nullptr;
        writer.to_file(nullptr);
        return !failed;
    }

private:
    const OutputNames& names_;
    std::FILE* file_ = nullptr;
};

OutputNames output_names(const char* source_path) {
    std::array<char, path_capacity> base{};
    cut_base_name(source_path, base.data(), base.size());
    std::string b(base.data());
    return OutputNames{b + ".t3", b + ".out", b + ".lst"};
}

// True when the output name is the source file itself.
bool is_source(const char* source_path, const std::string& output) {
    std::error_code error;
    return std::filesystem::equivalent(source_path, output, error);
}

// Reads as much of the file as a compile keeps; false when it cannot be
// opened or read.
struct SourceBytes {
    std::unique_ptr<char[]> bytes{new char[base::source_read_capacity]};  // read before it is used
    std::size_t size = 0;
};

bool read_source(const char* path, SourceBytes& source) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    source.size = std::fread(source.bytes.get(), 1, base::source_read_capacity, file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// The checks of the command line; false after printing why it stops.
bool check_arguments(int argc, const char* const* argv, OutputNames& names, SourceBytes& source) {
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return false;
    }
    const char* source_path = argv[1];
    if (std::strlen(source_path) >= path_capacity) {
        std::printf(kCannotOpen, source_path);
        return false;
    }
    names = output_names(source_path);
    for (const std::string* output : {&names.out, &names.lst, &names.t3}) {
        if (is_source(source_path, *output)) {
            std::printf(kOverwrite, output->c_str());
            return false;
        }
    }
    if (!read_source(source_path, source)) {
        std::printf(kCannotOpen, source_path);
        return false;
    }
    return true;
}

}  // namespace

void cut_base_name(const char* arg, char* base, std::size_t capacity) {
    std::snprintf(base, capacity, "%s", arg);
    char* rest = base + dot_prefix_length(arg);
    std::size_t dots = std::strspn(rest, ".");
    if (rest[dots] == '\0') return;
    char* end = std::strchr(rest + dots, '.');
    if (end != nullptr) *end = '\0';
    std::memmove(rest, rest + dots, std::strlen(rest + dots) + 1);
}

int compile_main(int argc, const char* const* argv) {
    OutputNames names;
    SourceBytes source;
    if (!check_arguments(argc, argv, names, source)) return -1;
    std::unique_ptr<Compilation> c = make_compilation();
    int status = -1;
    bool parsed = false;
    {
        FileSink sink(names);
        status = run_compile(*c, std::string_view(source.bytes.get(), source.size), names, sink, parsed);
    }
    const std::string& messages = c->report.text();
    std::fwrite(messages.data(), 1, messages.size(), stdout);
    return status;
}

}  // namespace compiler
