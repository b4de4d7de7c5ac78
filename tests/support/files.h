// Files for the tests: a temporary directory that removes itself, whole files
// as bytes, the names in a directory, and a listing of a whole tree (every
// entry by its relative path, with the bytes of files and the targets of
// symbolic links) that two runs can be compared by.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace support {

// A fresh empty directory "<prefix>-XXXXXX" under the system's temporary
// directory ($TMPDIR, else /tmp), removed with everything in it when the
// object goes, after giving the owner back every permission a test took
// away. Throws std::runtime_error when it cannot be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "compile-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Leaves the directory in place when the object goes (to inspect it).
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path);
// The same into bytes; false (bytes untouched) when it cannot be opened.
bool read_file(const std::filesystem::path& path, std::string& bytes);
// Creates or truncates the file and writes bytes; throws std::runtime_error
// when that fails.
void write_file(const std::filesystem::path& path, const std::string& bytes);

enum class Entries { all, files, folders };

// The sorted names in a directory (symbolic links followed for the kind);
// empty when it cannot be read.
std::vector<std::string> list_dir(const std::filesystem::path& path, Entries which = Entries::all);

// One entry of a tree: a regular file with its bytes (a file the test may not
// read by its size only), a directory, a symbolic link with its target text,
// or something else (a fifo, a socket...).
struct TreeEntry {
    enum class Kind { file, directory, symlink, other } kind = Kind::other;
    std::string content;
    bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;

// Every entry below root by its path relative to root ("/" between parts).
// Symbolic links are never followed; directories named in opaque are listed
// but not entered.
Tree list_tree(const std::filesystem::path& root, const std::set<std::string>& opaque = {});

// "a file of 3 bytes", "a symbolic link to \"x\"", ... for messages.
std::string describe(const TreeEntry& entry);

}  // namespace support
