// The case folders of the end-to-end tests, shared by their runners: the
// folder names, which entries of a folder are its control files, and the
// copy of a case's inputs into the directory the compiler runs in.
#pragma once

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.h"

namespace e2e {

// The entries of a case folder that describe the run instead of being inputs.
inline bool is_control_file(const std::string& name) {
    static const char* const names[] = {"args", "stdout", "status", "expected", "unchecked", "cwd"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The names of the case folders below E2E_CASES_DIR, sorted.
inline std::vector<std::string> case_names() { return support::list_dir(E2E_CASES_DIR, support::Entries::folders); }

// Copies the case's inputs into run_dir: regular files byte for byte,
// sub-folders recursively, symbolic links as links.
inline void copy_inputs(const std::filesystem::path& case_dir, const std::filesystem::path& run_dir) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        std::string name = entry.path().filename().string();
        if (is_control_file(name)) continue;
        fs::file_status status = entry.symlink_status();
        fs::path target = run_dir / name;
        if (fs::is_symlink(status)) fs::copy_symlink(entry.path(), target);
        else if (fs::is_directory(status))
            fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        else if (fs::is_regular_file(status)) fs::copy_file(entry.path(), target);
    }
}

}  // namespace e2e
