// Command line: `compile-check [--json FILE] [--junit FILE] exercise.json
// submission...`, besides --help and --version (--help wins over every
// other argument, then --version; any other argument that begins with '-'
// is a bad command line). Each submission is read and checked by one of a
// pool of threads, its result put in its own slot; the table and the
// reports come after all are done, in the order given. Submissions are only
// read; nothing is written but the report files named.
#include "check/cli.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "check/checker.h"
#include "check/exercise.h"
#include "check/report.h"

#ifndef COMPILE_VERSION
#define COMPILE_VERSION "(no version)"
#endif

namespace checker {

namespace {

namespace fs = std::filesystem;

const char* const usage_line = "usage : compile-check [--json FILE] [--junit FILE] exercise.json submission...\n";

const char* const help_text =
    "usage : compile-check [--json FILE] [--junit FILE] exercise.json submission...\n"
    "Checks each submission (a file, or a directory: each .c file in it) against the\n"
    "cases of the exercise, on both machines, and prints a table of the results.\n"
    "\n"
    "Options:\n"
    "  --json FILE     also write the results as JSON into FILE\n"
    "  --junit FILE    also write the results as JUnit XML into FILE\n"
    "  --help          this text\n"
    "  --version       the name and version of this program\n"
    "\n"
    "Exit status:\n"
    "   0  every submission passed every case\n"
    "   1  a submission failed\n"
    "   2  the exercise cannot be read, is not a valid exercise, or its solution fails\n"
    "   3  a report file cannot be written\n"
    "  64  bad command line\n";

// A submission larger than this is not read (the compiler refuses far
// less); nor is an exercise larger than its limit.
constexpr std::uintmax_t max_submission_bytes = 1 << 20;
constexpr std::uintmax_t max_exercise_bytes = 64 << 20;

struct Command {
    bool help = false, version = false, usage = false;
    const char* json_file = nullptr;
    const char* junit_file = nullptr;
    std::vector<const char*> paths;  // the exercise, then the submissions
};

// --NAME FILE or --NAME=FILE; true when arg is that option.
bool file_option(const char* name, int argc, char** argv, int& i, const char*& file, bool& usage) {
    const std::size_t n = std::strlen(name);
    const char* arg = argv[i];
    if (std::strcmp(arg, name) == 0) {
        if (i + 1 >= argc) usage = true;
        else file = argv[++i];
    } else if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        file = arg + n + 1;
    } else {
        return false;
    }
    if (file && *file == '\0') usage = true;
    return true;
}

Command read_command(int argc, char** argv) {
    Command c;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) c.help = true;
        else if (std::strcmp(arg, "--version") == 0) c.version = true;
        else if (file_option("--json", argc, argv, i, c.json_file, c.usage)) continue;
        else if (file_option("--junit", argc, argv, i, c.junit_file, c.usage)) continue;
        else if (arg[0] == '-' && arg[1] != '\0') c.usage = true;
        else c.paths.push_back(arg);
    }
    if (c.paths.size() < 2) c.usage = true;
    return c;
}

enum class Read { ok, cannot, not_regular, too_large };

// Reads a regular file of at most `limit` bytes.
Read read_file(const fs::path& path, std::uintmax_t limit, std::string& bytes) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || status.type() == fs::file_type::not_found) return Read::cannot;
    if (status.type() != fs::file_type::regular) return Read::not_regular;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return Read::cannot;
    if (size > limit) return Read::too_large;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Read::cannot;
    char buf[65536];
    std::size_t n = 0;
    while (bytes.size() <= limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Read::cannot;
    return bytes.size() > limit ? Read::too_large : Read::ok;
}

// One submission to check: its path, or why it is no file to read.
struct Job {
    std::string path;
    std::string problem;  // "holds no .c file"
};

std::string joined(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

void add_jobs(const std::string& arg, std::vector<Job>& jobs) {
    std::error_code error;
    if (!fs::is_directory(arg, error)) {
        jobs.push_back({arg, ""});
        return;
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(arg, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind_error;
        if (name.size() > 2 && name.ends_with(".c") && !it->is_directory(kind_error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    if (error) jobs.push_back({arg, "cannot be read"});
    else if (names.empty()) jobs.push_back({arg, "holds no .c file"});
    for (const std::string& name : names) jobs.push_back({joined(arg, name), ""});
}

SubmissionResult check_job(const Exercise& exercise, const Job& job) {
    if (!job.problem.empty()) return failed_submission(exercise, job.problem);
    std::string bytes;
    switch (read_file(job.path, max_submission_bytes, bytes)) {
        case Read::ok: return check_submission(exercise, bytes);
        case Read::cannot: return failed_submission(exercise, "cannot be read");
        case Read::not_regular: return failed_submission(exercise, "is not a regular file");
        case Read::too_large:
            return failed_submission(exercise, "is larger than " + std::to_string(max_submission_bytes) + " bytes");
    }
    return failed_submission(exercise, "cannot be read");
}

std::vector<Checked> check_all(const Exercise& exercise, const std::vector<Job>& jobs) {
    std::vector<Checked> checked(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            checked[i] = {shown_path(jobs[i].path), check_job(exercise, jobs[i])};
    };
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, jobs.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return checked;
}

// The exercise, or an error line on stderr.
std::optional<Exercise> load_exercise(const char* path) {
    std::string bytes;
    if (read_file(path, max_exercise_bytes, bytes) != Read::ok) {
        std::fprintf(stderr, "cannot open : %s\n", path);
        return std::nullopt;
    }
    std::string error;
    std::optional<Exercise> exercise = read_exercise(bytes, error);
    if (!exercise) std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return exercise;
}

// True when the exercise has no solution or it passes every case; else an
// error line on stderr.
bool solution_passes(const char* path, const Exercise& exercise) {
    const std::string problem = solution_problem(exercise);
    if (problem.empty()) return true;
    std::fprintf(stderr, "%s: %s\n", path, problem.c_str());
    return false;
}

bool write_file(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

bool write_report(const char* path, const std::string& text) {
    if (!path || write_file(path, text)) return true;
    std::fprintf(stderr, "cannot write : %s\n", path);
    return false;
}

}  // namespace

int run_command(int argc, char** argv) {
    const Command c = read_command(argc, argv);
    if (c.help) {
        std::fputs(help_text, stdout);
        return exit_all_passed;
    }
    if (c.version) {
        std::printf("compile-check %s\n", COMPILE_VERSION);
        return exit_all_passed;
    }
    if (c.usage) {
        std::fputs(usage_line, stderr);
        return exit_usage;
    }
    const std::optional<Exercise> exercise = load_exercise(c.paths[0]);
    if (!exercise || !solution_passes(c.paths[0], *exercise)) return exit_bad_exercise;
    std::vector<Job> jobs;
    for (std::size_t i = 1; i < c.paths.size(); ++i) add_jobs(c.paths[i], jobs);
    const std::vector<Checked> checked = check_all(*exercise, jobs);
    const std::string table = table_report(checked);
    std::fwrite(table.data(), 1, table.size(), stdout);
    std::fflush(stdout);
    bool written = write_report(c.json_file, c.json_file ? json_report(*exercise, checked) : "");
    written = write_report(c.junit_file, c.junit_file ? junit_report(*exercise, checked) : "") && written;
    if (!written) return exit_cannot_write;
    const bool all = std::all_of(checked.begin(), checked.end(), [](const Checked& s) { return s.result.passed; });
    return all ? exit_all_passed : exit_some_failed;
}

}  // namespace checker
