// The in-process helpers of run_support.h. The in-process compile changes
// into the directory and points file descriptor 1 at a file while
// compile_main runs, then puts both back; the tests run one at a time in
// their process.
#include "run_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "driver/driver.h"
#include "machines/icode_machine.h"
#include "machines/t3.h"

namespace fs = std::filesystem;

namespace runtest {

Compiled compile_source(const TempDir& dir, const std::string& source) {
    write_file(dir.file("prog.c"), source);
    Compiled c;
    fs::path back = fs::current_path();
    fs::current_path(dir.path());

    std::fflush(stdout);
    int saved = dup(1);
    int capture = open("compile.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved < 0 || capture < 0) throw std::runtime_error("cannot capture standard output");
    dup2(capture, 1);
    close(capture);
    const char* argv[] = {"compile", "prog.c", nullptr};
    c.status = compiler::compile_main(2, argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);

    fs::current_path(back);
    read_file(dir.file("compile.stdout"), c.stdout_text);
    read_file(dir.file("prog.out"), c.object);
    read_file(dir.file("prog.t3"), c.assembly);
    return c;
}

machines::RunResult run_object(const std::string& object, std::uint64_t step_limit) {
    machines::RunOptions options;
    options.step_limit = step_limit;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(object.data()), object.size());
    return machines::run_icode_bytes(bytes, "prog.out", options);
}

machines::RunResult run_assembly(const std::string& assembly, std::uint64_t step_limit) {
    machines::RunOptions options;
    options.step_limit = step_limit;
    return machines::run_t3_text(assembly, "prog.t3", options);
}

}  // namespace runtest
