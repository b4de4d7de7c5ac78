// The file helpers of files.h, on std::filesystem; mkdtemp makes the
// temporary directories. A file that cannot be opened for reading is one the
// test may not read.
#include "support/files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace support {

namespace {

// Gives the owner every permission on every entry below root, so that
// remove_all can empty directories a test made read-only.
void give_back_permissions(const fs::path& root) {
    std::error_code ec;
    // The root comes first, because the iterator cannot open a directory the owner may not read.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // A directory gets its permissions here, before increment opens it, so the walk can go
        // down into one that was shut. Symbolic links are skipped because fs::permissions follows
        // them and would change a target that may lie outside root.
        if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

// The status must come from symlink_status, or a link would be listed as its target. Only a
// regular file gets as far as read_file; opening a fifo could block the test.
TreeEntry entry_of(const fs::path& path, fs::file_status status) {
    if (fs::is_symlink(status)) return {TreeEntry::Kind::symlink, fs::read_symlink(path).string()};
    if (fs::is_directory(status)) return {TreeEntry::Kind::directory, ""};
    if (!fs::is_regular_file(status)) return {TreeEntry::Kind::other, ""};
    if (std::optional<std::string> bytes = read_file(path)) return {TreeEntry::Kind::file, *bytes};
    std::error_code ec;
    return {TreeEntry::Kind::file, "<unreadable, " + std::to_string(fs::file_size(path, ec)) + " bytes>"};
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy;
    // pattern stays whole for the message.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir() {
    if (keep_) return;
    std::error_code ec;
    // An exception leaving a destructor would end the program, so errors go to ec. The permissions
    // are walked only when this try fails.
    fs::remove_all(path_, ec);
    if (!ec) return;
    give_back_permissions(path_);
    fs::remove_all(path_, ec);
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    // An empty file sets failbit on buffer, but str() still gives "", which the caller can tell
    // from nullopt.
    buffer << in.rdbuf();
    return buffer.str();
}

bool read_file(const fs::path& path, std::string& bytes) {
    std::optional<std::string> content = read_file(path);
    if (!content) return false;
    bytes = std::move(*content);
    return true;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the stream, so the test below also sees a write that fails only then, as on
    // a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> list_dir(const fs::path& path, Entries which) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path, ec)) {
        bool wanted = which == Entries::all || (which == Entries::files && entry.is_regular_file(ec)) ||
                      (which == Entries::folders && entry.is_directory(ec));
        if (wanted) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Tree list_tree(const fs::path& root, const std::set<std::string>& opaque) {
    Tree tree;
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        fs::path relative = pending.back();
        pending.pop_back();
        for (const auto& item : fs::directory_iterator(root / relative)) {
            // With "a" popped, its entry "b" gets the name "a/b"; the empty first path stands for
            // root itself.
            std::string name = (relative / item.path().filename()).generic_string();
            TreeEntry entry = entry_of(item.path(), item.symlink_status());
            // opaque is matched against the whole relative path, so "shut" does not close
            // "a/shut".
            if (entry.kind == TreeEntry::Kind::directory && !opaque.count(name)) pending.push_back(name);
            tree[name] = std::move(entry);
        }
    }
    return tree;
}

std::string describe(const TreeEntry& entry) {
    switch (entry.kind) {
    case TreeEntry::Kind::file: return "a file of " + std::to_string(entry.content.size()) + " bytes";
    case TreeEntry::Kind::directory: return "a directory";
    case TreeEntry::Kind::symlink: return "a symbolic link to \"" + entry.content + "\"";
    case TreeEntry::Kind::other: break;
    }
    return "a special file";
}

}  // namespace support
