// The shared part of the fuzz targets. Every compile through the command
// line runs in one private directory under /dev/shm (or $TMPDIR, or /tmp, when there is
// no /dev/shm), with the source always named prog.c, so that the outputs
// are real files. Before a compile each output holds a known old content;
// afterwards the outputs are compared with what the run may leave.
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/layout.h"
#include "driver/driver.h"
#include "driver/trace.h"

namespace fuzz {

namespace {

std::string workspace;

constexpr const char* output_names[3] = {"prog.t3", "prog.out", "prog.lst"};
constexpr const char* old_contents[3] = {"old t3\n", "old out\n", "old lst\n"};
bool old_outputs_in_place = false;

[[noreturn]] void fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "fuzz check failed: %s%s\n", what, detail);
    std::fflush(stderr);
    std::abort();
}

void remove_workspace() {
    if (workspace.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(workspace, error);
}

std::string temporary_root() {
    struct stat info {};
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] != '\0') return tmpdir;
    return "/tmp";
}

bool ends_with(const std::string& text, const char* tail) {
    std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void put_old_outputs() {
    for (int i = 0; i < 3; ++i) write_file(output_names[i], old_contents[i]);
    old_outputs_in_place = true;
}

// The three outputs of a clean compile are whole: the assembly text from
// its header to its trailer, the object file as long as its header says
// with the right magic and version, the listing a line per instruction.
void check_whole_outputs(const std::string& t3, const std::string& out, const std::string& lst) {
    if (t3.compare(0, 3, ".s\n") != 0 || !ends_with(t3, "\n.e \n")) fail("prog.t3 is not a whole assembly text");
    if (out.size() < static_cast<std::size_t>(base::object_header_bytes)) fail("prog.out shorter than its header");
    auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(out[i])); };
    if (byte(0) * 256 + byte(1) != static_cast<unsigned>(base::object_magic) ||
        byte(2) * 256 + byte(3) != static_cast<unsigned>(base::object_version))
        fail("prog.out has a wrong magic or version");
    unsigned top = byte(4) * 256 + byte(5);
    if (out.size() != 15 + static_cast<std::size_t>(top)) fail("prog.out length differs from its code top");
    if (lst.empty() || lst[0] != '\n' || ends_with(lst, "\n")) fail("prog.lst is not a whole listing");
}

// After exit status 0: three complete files.
void check_written_outputs() {
    bool found_t3 = false, found_out = false, found_lst = false;
    std::string t3 = read_file("prog.t3", &found_t3);
    std::string out = read_file("prog.out", &found_out);
    std::string lst = read_file("prog.lst", &found_lst);
    if (!found_t3 || !found_out || !found_lst) fail("an output is missing after a clean compile");
    check_whole_outputs(t3, out, lst);
}

// After exit status -1: nothing lost. Only the assembly text may have been
// emptied; the object file and the listing keep their old content.
void check_kept_outputs() {
    for (int i = 0; i < 3; ++i) {
        bool found = false;
        std::string now = read_file(output_names[i], &found);
        if (!found) fail("an old output vanished: ", output_names[i]);
        if (now == old_contents[i]) continue;
        if (i == 0 && now.empty()) {
            old_outputs_in_place = false;
            continue;
        }
        fail("an old output changed in a failed compile: ", output_names[i]);
    }
}

}  // namespace

void enter_workspace(const char* tag) {
    if (!workspace.empty()) return;
    std::string dir = temporary_root() + "/" + tag + "-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!std::filesystem::create_directories(dir, error) || chdir(dir.c_str()) != 0) fail("cannot enter ", dir.c_str());
    workspace = dir;
    std::atexit(remove_workspace);
    if (std::freopen("stdout.txt", "w", stdout) == nullptr) fail("cannot capture standard output");
}

void write_file(const char* path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) fail("cannot write ", path);
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) fail("cannot write ", path);
}

void write_file(const char* path, const std::string& text) {
    write_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string read_file(const char* path, bool* found) {
    std::string text;
    std::FILE* file = std::fopen(path, "rb");
    if (found != nullptr) *found = file != nullptr;
    if (file == nullptr) return text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

namespace {

// Standard output goes to a file of the workspace, emptied before every
// compile, so that the messages of one compile can be read back.
void empty_stdout() {
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) fail("cannot empty the captured standard output");
    std::rewind(stdout);
}

std::string captured_stdout() {
    std::fflush(stdout);
    return read_file("stdout.txt");
}

struct Result {
    int status;
    std::string messages, t3, out, lst;
    bool operator==(const Result&) const = default;
};

Result compile_once() {
    empty_stdout();
    const char* argv[] = {"compile", source_name, nullptr};
    Result r{compiler::compile_main(2, argv), {}, {}, {}, {}};
    return r;
}

// The whole result of a compile: status, messages and the three outputs.
void complete(Result& r) {
    r.messages = captured_stdout();
    r.t3 = read_file("prog.t3");
    r.out = read_file("prog.out");
    r.lst = read_file("prog.lst");
}

}  // namespace

std::string last_messages() { return captured_stdout(); }

int compile_and_check(const std::uint8_t* data, std::size_t size) {
    write_file(source_name, data, size);
    if (!old_outputs_in_place) put_old_outputs();
    // One input in four, chosen by its content, is compiled a second time
    // right after the first: a compile that left state behind which the
    // next one does not reset shows as two different results.
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    bool twice = sum % 4 == 0;
    Result first = compile_once();
    int status = first.status;
    if (twice) {
        complete(first);
        Result second = compile_once();
        complete(second);
        if (status == 0 && !(first == second)) fail("a second compile of the same source differs from the first");
        if (status != 0 && (first.status != second.status || first.messages != second.messages))
            fail("a second compile of the same source ends differently");
    }
    if (status == 0) {
        check_written_outputs();
        old_outputs_in_place = false;
    } else if (status == -1) {
        check_kept_outputs();
    } else {
        fail("exit status is neither 0 nor -1");
    }
    bool found = false;
    std::string source = read_file(source_name, &found);
    if (!found || source.size() != size || (size != 0 && std::memcmp(source.data(), data, size) != 0))
        fail("the source file changed");
    return status;
}

namespace {

bool same_result(const compiler::Result& a, const compiler::Result& b) {
    auto same_file = [](const compiler::OutputFile& x, const compiler::OutputFile& y) {
        return x.written == y.written && x.bytes == y.bytes;
    };
    return a.status == b.status && a.stdout_text == b.stdout_text && same_file(a.t3, b.t3) && same_file(a.out, b.out) &&
           same_file(a.lst, b.lst) && a.t3_positions == b.t3_positions && a.lst_positions == b.lst_positions &&
           a.line_of_position == b.line_of_position;
}

}  // namespace

compiler::Result compile_in_memory_and_check(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    compiler::Result r = compiler::compile_source(source, source_name);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    if (sum % 4 == 0 && !same_result(r, compiler::compile_source(source, source_name)))
        fail("a second compile of the same source in memory differs from the first");
    // Watched by the trace's recorder, the compile must return the same;
    // the trace's lists are written as JSON too, so their writer sees every
    // input, and its events' records follow one another.
    compiler::Trace traced = compiler::trace_source(source, source_name);
    if (!same_result(r, traced.result)) fail("a watched compile differs from the plain one");
    if (compiler::trace_json(traced).empty()) fail("an empty trace");
    const std::vector<std::int32_t>& starts = traced.events.starts;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (starts[i] < (i > 0 ? starts[i - 1] + 1 : 0) || static_cast<std::size_t>(starts[i]) >= traced.events.records.size())
            fail("an event's record out of place");
    if (r.status == 0) {
        if (!r.t3.written || !r.out.written || !r.lst.written) fail("an output is not written after a clean compile");
        check_whole_outputs(r.t3.bytes, r.out.bytes, r.lst.bytes);
    } else if (r.status == -1) {
        if (r.out.written || r.lst.written) fail("a failed compile wrote the object file or the listing");
        if (r.t3.written && !r.t3.bytes.empty()) fail("a failed compile left assembly text");
    } else {
        fail("exit status is neither 0 nor -1");
    }
    return r;
}

}  // namespace fuzz
