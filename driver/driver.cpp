// The driver. Output files are created only when their step is reached, in
// the order <base>.t3, <base>.out, <base>.lst, so an error while reading
// or parsing leaves every earlier output file untouched.
#include "driver/driver.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "codegen/passes.h"
#include "driver/diagnostics.h"
#include "driver/output.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "icode/code.h"
#include "icode/object.h"
#include "icode/resolve.h"

constexpr char kUsage[] = "usage : compile source\n";
constexpr char kCannotOpen[] = "cannot open : %s\n";
constexpr char kOverwrite[] = "output would overwrite source : %s\n";

using PathBuffer = std::array<char, name_room>;

struct OutputNames {
    PathBuffer out, lst, t3;
};

// Length of a leading run of components made only of dots, each ended by "/".
static std::size_t dot_prefix_length(const char* arg) {
    std::size_t kept = 0;
    for (;;) {
        std::size_t dots = std::strspn(arg + kept, ".");
        if (dots == 0 || arg[kept + dots] != '/') return kept;
        kept += dots + 1;
    }
}

void cut_base_name(const char* arg, char* base, std::size_t capacity) {
    std::snprintf(base, capacity, "%s", arg);
    char* rest = base + dot_prefix_length(arg);
    std::size_t dots = std::strspn(rest, ".");
    if (rest[dots] == '\0') return;
    char* end = std::strchr(rest + dots, '.');
    if (end != nullptr) *end = '\0';
    std::memmove(rest, rest + dots, std::strlen(rest + dots) + 1);
}

// Drops what an ended compile left in the output and closes its file.
static void abandon_output() {
    discard_output();
    if (output_file != nullptr) std::fclose(output_file);
    output_file = nullptr;
    output_muted = false;
}

void reset_compiler() {
    abandon_output();
    reset_source();
    reset_lexer();
    reset_symbols();
    reset_parser();
    reset_code();
    reset_codegen();
}

static OutputNames output_names(const char* source_path) {
    std::array<char, path_capacity> base{};
    cut_base_name(source_path, base.data(), base.size());
    OutputNames names{};
    std::snprintf(names.out.data(), names.out.size(), "%s.out", base.data());
    std::snprintf(names.lst.data(), names.lst.size(), "%s.lst", base.data());
    std::snprintf(names.t3.data(), names.t3.size(), "%s.t3", base.data());
    return names;
}

// Refuses an output name that is the source file itself.
static void check_not_source(const char* source_path, const char* output) {
    std::error_code error;
    if (std::filesystem::equivalent(source_path, output, error)) fatal_plain(kOverwrite, output);
}

// The writer hands the file whole blocks, so the stream keeps no buffer
// of its own.
static void open_output(const char* name, const char* mode) {
    output_file = std::fopen(name, mode);
    if (output_file == nullptr) fatal_plain(kCannotOpen, name);
    std::setvbuf(output_file, nullptr, _IONBF, 0);
}

// Closes the current output file; false when a write or the close failed.
static bool close_output() {
    bool failed = !flush_output();
    failed = std::ferror(output_file) != 0 || failed;
    failed = std::fclose(output_file) != 0 || failed;
    output_file = nullptr;
    return !failed;
}

static void parse_source(const char* source_path) {
    init_char_classes();
    read_source(source_path);
    advance();
    if (parse_program() == 0) fatal_error("syntax");
    resolve_addresses();
}

// Writes the three files; false when any of them failed to be written.
static bool write_outputs(const OutputNames& names) {
    bool ok = true;
    open_output(names.t3.data(), "w");
    generate_code();
    ok = close_output() && ok;
    open_output(names.out.data(), "wb");
    write_object_header(output_file, code_top(), static_cast<int>(data_top & 0xFFFFu));
    write_object_code();
    ok = close_output() && ok;
    open_output(names.lst.data(), "w");
    write_listing();
    ok = close_output() && ok;
    return ok;
}

static int run(int argc, const char* const* argv) {
    if (argc < 2) fatal_plain("%s", kUsage);
    const char* source_path = argv[1];
    if (std::strlen(source_path) >= path_capacity) fatal_plain(kCannotOpen, source_path);
    OutputNames names = output_names(source_path);
    check_not_source(source_path, names.out.data());
    check_not_source(source_path, names.lst.data());
    check_not_source(source_path, names.t3.data());
    parse_source(source_path);
    return write_outputs(names) ? 0 : -1;
}

int compile_main(int argc, const char* const* argv) {
    reset_compiler();
    int status = -1;
    try {
        status = run(argc, argv);
    } catch (const CompileAbort&) {
        status = -1;
    }
    abandon_output();
    return status;
}
