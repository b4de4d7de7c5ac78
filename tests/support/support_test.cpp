// Tests of the test support library itself: the ways a run can end (the
// paths the compiler's own tests rarely reach), the temporary directory, the
// tree listing, and the text helpers that the failure messages rest on. The
// runs start /bin/sh and /bin/sleep.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace {

support::ProcessResult shell(const std::string& dir, const std::string& script) {
    return support::run_process(dir, {"/bin/sh", "-c", script});
}

TEST(RunProcess, CapturesBothStreamsAndTheExitStatus) {
    support::TempDir dir;
    // cat meets the end of /dev/null at once and adds nothing; if it waited for input, the run
    // would last until the 60 second timeout.
    support::ProcessResult r = shell(dir.path(), "echo out; echo err >&2; cat; pwd; exit 3");
    EXPECT_EQ(r.ending, support::Ending::exited);
    EXPECT_EQ(r.status, 3);
    // Standard input is empty, the directory is the one asked for.
    EXPECT_EQ(r.out, "out\n" + fs::canonical(dir.path()).string() + "\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(support::list_dir(dir.path()), std::vector<std::string>{}) << "the capture lies outside the directory";
}

TEST(RunProcess, ReportsASignal) {
    support::TempDir dir;
    // $$ is the shell's own process id, so the process that run_process waits for is the one that
    // dies.
    support::ProcessResult r = shell(dir.path(), "kill -9 $$");
    EXPECT_EQ(r.ending, support::Ending::signalled);
    EXPECT_EQ(r.signal, 9);
    EXPECT_EQ(r.status, 128 + 9);
}

TEST(RunProcess, KillsARunPastItsTimeout) {
    support::TempDir dir;
    // sleep is started without a shell, so the kill reaches it directly. wait_for returns from the
    // timeout branch before it sets a status, which leaves the initial -1.
    support::ProcessResult r = support::run_process(dir.path(), {"/bin/sleep", "30"}, {.timeout = std::chrono::seconds(1)});
    EXPECT_EQ(r.ending, support::Ending::timed_out);
    EXPECT_EQ(r.status, -1);
}

TEST(RunProcess, AProgramThatCannotStartExitsWith127) {
    support::TempDir dir;
    // The fork succeeds and execv fails in the child, so the ending is exited, not not_started;
    // 127 is the child's own _exit.
    support::ProcessResult r = support::run_process(dir.path(), {dir.file("missing")});
    EXPECT_EQ(r.ending, support::Ending::exited);
    EXPECT_EQ(r.status, 127);
    // chdir comes before execv, so the missing directory gives 126 although /bin/sh exists.
    EXPECT_EQ(support::run_process(dir.file("missing"), {"/bin/sh", "-c", "exit 0"}).status, 126)
        << "a directory that does not exist";
}

TEST(TempDir, GoesWithAReadOnlyFolderInsideAndStaysWhenKept) {
    std::string gone, kept;
    {
        support::TempDir dir("support-test");
        gone = dir.path();
        fs::create_directory(dir.file("ro"));
        support::write_file(dir.file("ro/x"), "x");
        // Without write permission on ro, an ordinary user cannot remove x from it, so the first
        // remove_all of the destructor fails and the permissions must be given back before the
        // second.
        fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(gone));
    {
        support::TempDir dir("support-test");
        kept = dir.path();
        dir.keep();
    }
    EXPECT_TRUE(fs::is_directory(kept));
    fs::remove_all(kept);
}

TEST(ListTree, ListsFilesLinksAndFoldersWithoutEnteringOpaqueOnes) {
    support::TempDir dir;
    fs::create_directories(dir.file("a/b"));
    fs::create_directories(dir.file("shut"));
    support::write_file(dir.file("a/b/f"), "bytes");
    // If list_tree entered shut, this file would show up as an extra "shut/hidden".
    support::write_file(dir.file("shut/hidden"), "");
    fs::create_symlink("a/b/f", dir.file("link"));
    using Kind = support::TreeEntry::Kind;
    support::Tree want = {{"a", {Kind::directory, ""}},   {"a/b", {Kind::directory, ""}},
                          {"a/b/f", {Kind::file, "bytes"}}, {"link", {Kind::symlink, "a/b/f"}},
                          {"shut", {Kind::directory, ""}}};
    EXPECT_EQ(support::list_tree(dir.path(), {"shut"}), want);
}

TEST(Text, SplitLines) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(support::split_lines(""), Lines{});
    EXPECT_EQ(support::split_lines("\n"), Lines{""});
    EXPECT_EQ(support::split_lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(support::split_lines("a\n\n"), (Lines{"a", ""}));
}

TEST(Text, DecodeHex) {
    std::string error;
    // The last byte is split over a line end, "0\n0", and the 00 after "#" is not read. The length
    // 4 is given because the NUL would otherwise end the string.
    EXPECT_EQ(support::decode_hex("2D ef # header\n0a\t0\n0 # 00\n", error), std::string("\x2D\xEF\x0A\x00", 4));
    EXPECT_EQ(error, "");
    support::decode_hex("2D E", error);
    EXPECT_EQ(error, "odd number of hexadecimal digits");
    // decode_hex sets error only on failure and does not clear it, so the old message is removed
    // before the next call.
    error.clear();
    support::decode_hex("2D xx", error);
    EXPECT_EQ(error, "bad character 'x' at offset 3");
}

TEST(Text, DifferenceNamesTheFirstDifferingLineOrBytes) {
    EXPECT_EQ(support::difference("same", "same", false), "");
    EXPECT_EQ(support::difference("a\nb\tc\n", "a\nb\n", false),
              "expected 6 bytes, got 4; first difference at byte offset 3, line 2\n"
              "  expected line: \"b\\tc\"\n  actual line:   \"b\"");
    EXPECT_EQ(support::difference(std::string("\x01\x02", 2), "\x01", true),
              "expected 2 bytes, got 1; first difference at byte offset 1\n"
              "  expected bytes from offset 0: 01 02 \n  actual bytes from offset   0: 01 ");
    EXPECT_TRUE(support::looks_binary("text\r\n", std::string(1, '\0')));
    EXPECT_FALSE(support::looks_binary("text\r\n", "\ttab"));
}

}  // namespace
