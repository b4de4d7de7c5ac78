// Hostile inputs: what a careless or curious user can hand the compiler.
// Each row runs the real `compile` binary (COMPILE_BINARY) in a fresh
// temporary directory that already holds old output files, and checks the
// standard output, the exit status and every entry of the directory: the
// files the row names as written must exist as regular files (with their
// exact content where the row gives it), and every other entry must be
// exactly as it was before, so a run that loses or damages a file fails.
//
// Two families go through all 256 byte values: the byte inside a printed
// string, and the byte between two declarations. Rows that rely on file
// permissions are skipped when the test runs as root, for whom permissions
// do not stop a write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

Bytes read_bytes(const fs::path& path) { return support::read_file(path).value_or(""); }

void write_bytes(const fs::path& path, const Bytes& bytes) { support::write_file(path, bytes); }

Bytes repeat(const Bytes& piece, std::size_t n) {
    Bytes text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
}

bool is_root() { return geteuid() == 0; }

using Listing = support::Tree;
using Kind = support::TreeEntry::Kind;

// What the rows expect of a run.
struct Outcome {
    Bytes out;                                  // standard output
    int status = 0;                             // 0 or 255 (-1)
    std::set<std::string> written;              // entries the run creates or replaces
    std::map<std::string, Bytes> exact;         // some of them, with their content
    std::function<void(const fs::path&)> check; // further checks of the directory
};

Outcome clean(const std::string& base = "prog") {
    return {"", 0, {base + ".t3", base + ".out", base + ".lst"}, {}, {}};
}

Outcome error(const Bytes& message) { return {message, 255, {}, {}, {}}; }

// The object file: the header (magic, version, code top, data top, four
// zero words), then the code bytes.
Bytes object_file(const std::vector<int>& code, int data_top) {
    int top = static_cast<int>(code.size()) + 1;
    Bytes b = {'\x2D', '\xEF', 0, 1, static_cast<char>(top >> 8), static_cast<char>(top & 0xFF),
               static_cast<char>(data_top >> 8), static_cast<char>(data_top & 0xFF)};
    b.append(8, '\0');
    for (int c : code) b += static_cast<char>(c);
    return b;
}

// The compile of a source without main: Call 0, Stop.
Bytes empty_program_object(int data_top) { return object_file({0x0A, 0, 0, 0x0F}, data_top); }

class Hostile : public ::testing::Test {
protected:
    // The temporary directory gives back every permission a row took away,
    // so that all can go.
    void SetUp() override {
        root_ = std::make_unique<support::TempDir>("hostile");
        dir_ = fs::path(root_->path()) / "run";
        fs::create_directories(dir_);
    }

    // Old outputs of an earlier run beside the source, to be kept or replaced.
    void put_old_outputs(const std::string& base = "prog") {
        for (const char* ext : {".t3", ".out", ".lst"}) write_bytes(dir_ / (base + ext), "old " + base + ext + "\n");
    }

    // Runs `compile args...` in the run directory and checks the outcome.
    void expect(const std::vector<Bytes>& args, const Outcome& want, const std::set<std::string>& opaque = {}) {
        Listing before = support::list_tree(dir_, opaque);
        std::vector<Bytes> argv{COMPILE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        support::ProcessResult got = support::run_process(dir_, argv);
        ASSERT_TRUE(got.exited()) << "the compiler did not end by itself (hang or signal)";
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.err, "") << "standard error must stay empty (a sanitizer report?)";
        Listing after = support::list_tree(dir_, opaque);
        for (const std::string& name : want.written) {
            auto it = after.find(name);
            ASSERT_NE(it, after.end()) << name << " was not written";
            EXPECT_EQ(it->second.kind, Kind::file) << name;
            if (before.count(name)) {
                EXPECT_NE(before[name], it->second) << name << " was not replaced";
            }
        }
        for (const auto& [name, content] : want.exact) {
            EXPECT_EQ(after[name].content, content) << "content of " << name;
        }
        for (const auto& [name, entry] : before) {
            if (want.written.count(name)) continue;
            auto it = after.find(name);
            if (it == after.end()) {
                ADD_FAILURE() << name << " was lost";
            } else if (!(it->second == entry)) {
                ADD_FAILURE() << name << " was changed";
            }
        }
        for (const auto& [name, entry] : after)
            if (!before.count(name) && !want.written.count(name)) ADD_FAILURE() << name << " was created";
        if (want.check) want.check(dir_);
    }

    // A source file prog.c with old outputs beside it; runs `compile prog.c`.
    void expect_source(const Bytes& source, const Outcome& want) {
        write_bytes(dir_ / "prog.c", source);
        put_old_outputs();
        expect({"prog.c"}, want);
    }

    std::unique_ptr<support::TempDir> root_;
    fs::path dir_;
};

Bytes t3_of(const fs::path& dir) { return read_bytes(dir / "prog.t3"); }

std::function<void(const fs::path&)> t3_contains(const Bytes& piece) {
    return [piece](const fs::path& dir) {
        Bytes t3 = t3_of(dir);
        EXPECT_NE(t3.find(piece), Bytes::npos) << "prog.t3 lacks: " << piece.substr(0, 200);
    };
}

// ---- Every byte value -------------------------------------------------

// The assembly text of `main(){print("c");}` for a character code c from 1
// to 255; for c = 0 the string holds only a NUL and prints nothing.
Bytes print_char_t3(int c) {
    Bytes t = ".s\n rz 0\n retv 28\n bp 29\n rads 30\n sp 31\n print 1\n printch 2\n.a 0\n.c \n"
              "   ld sp #1000 ;; initialise sp\n   ld bp #3000 ;; initialise bp\n"
              "   ;; ---- Call 5 \n   jal  rads label_5\n"
              "   ;; ---- Stop \n   trap  stop rz\n"
              "   ;; ---- Func 0 0 \n:label_5 \n   add  bp bp #1\n   ;; ---- save regs\n";
    if (c == 0) return t + "   ;; ---- Ret0 \n   sub  bp bp #1\n   ;; ---- restore regs\n   jr   rads\n\n.e \n";
    std::string n = std::to_string(c);
    return t + "   st   @1 sp r1\n   add  sp sp #1\n" +
           "   ;; ---- Lit " + n + " \n" +
           "   ;; ---- Printch \n   ld   r1 #" + n + "\n   trap printch r1\n" +
           "   ;; ---- Ret0 \n   sub  bp bp #1\n   ;; ---- restore regs\n   ld   r1 @0 sp\n   sub  sp sp #1\n"
           "   jr   rads\n\n.e \n";
}

TEST_F(Hostile, EveryByteInAPrintedString) {
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("byte " + std::to_string(c));
        Bytes source = "main(){print(\"" + Bytes(1, static_cast<char>(c)) + "\");}";
        Outcome want;
        if (c == '"' || c == 255) {
            // An empty string: two quotes in a row, or the end marker right
            // after the opening quote, which ends the string there.
            want = error("lex error token length = 0\n");
        } else if (c == 0) {
            // The string's text stops at its NUL: nothing is printed.
            want = clean();
            want.exact["prog.out"] = object_file({0x0A, 0, 5, 0x0F, 0x0B, 0, 0, 0, 0, 0x0D}, 1);
            want.exact["prog.lst"] = "\n    1 Call 5 \n    4 Stop \n    5 Func 0 0 \n   10 Ret0 ";
            want.exact["prog.t3"] = print_char_t3(0);
        } else {
            want = clean();
            want.exact["prog.out"] = object_file({0x0A, 0, 5, 0x0F, 0x0B, 0, 0, 0, 0, 0x00, 0, c, 0x1F, 0x0D}, 1);
            want.exact["prog.lst"] = "\n    1 Call 5 \n    4 Stop \n    5 Func 0 0 \n   10 Lit " +
                                     std::to_string(c) + " \n   13 Printch \n   14 Ret0 ";
            want.exact["prog.t3"] = print_char_t3(c);
        }
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        expect_source(source, want);
    }
}

TEST_F(Hostile, EveryByteBetweenTwoDeclarations) {
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("byte " + std::to_string(c));
        Bytes source = "a;" + Bytes(1, static_cast<char>(c)) + "c;";
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool blank = c <= 32 || (c >= 128 && c <= 254);
        Outcome want;
        if (blank || letter) {
            // Skipped, or the first letter of the name "Xc": two globals.
            want = clean();
            want.exact["prog.out"] = empty_program_object(3);
        } else if (c == 255) {
            // The end marker: the rest of the text is never read.
            want = clean();
            want.exact["prog.out"] = empty_program_object(2);
        } else if (c >= '0' && c <= '9') {
            want = error("line 1 near '" + Bytes(1, static_cast<char>(c)) + "' : syntax\n");
        } else if (c == '"') {
            // A string that runs to the end of the text.
            want = error("line 1 near 'c;' : syntax\n");
        } else {
            // An operator or a character that starts no token.
            want = error("line 1 near 'a' : syntax\n");
        }
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        expect_source(source, want);
    }
}

// ---- The table --------------------------------------------------------

TEST_F(Hostile, NulBytesInsideALine) {
    Outcome want = clean();
    // Both assignments compile; the line's comment stops at the NUL.
    want.exact["prog.out"] = object_file({0x0A, 0, 5, 0x0F, 0x0B, 0, 0, 0, 2, 0x01, 0, 2, 0x00, 0, 1, 0x06,
                                          0x01, 0, 1, 0x00, 0, 2, 0x06, 0x0D},
                                         1);
    want.check = [](const fs::path& dir) {
        Bytes t3 = t3_of(dir);
        EXPECT_NE(t3.find("   ;; ---- 2:   x = 1;\n"), Bytes::npos);
        EXPECT_EQ(t3.find("y = 2"), Bytes::npos);
    };
    static const char text[] = "main() {\n  x = 1;\0 y = 2;\n}\n";
    expect_source(Bytes(text, sizeof text - 1), want);
}

TEST_F(Hostile, Byte255EndsTheText) {
    Outcome want = clean();
    want.exact["prog.out"] = empty_program_object(2);
    want.exact["prog.lst"] = "\n    1 Call 0 \n    4 Stop ";
    expect_source("a;\xff b; c d e", want);
}

TEST_F(Hostile, CarriageReturnLineFeedPairs) {
    Outcome want = clean();
    want.check = [](const fs::path& dir) {
        Bytes t3 = t3_of(dir);
        EXPECT_NE(t3.find("   ;; ---- 2:   x = 1;\n"), Bytes::npos);
        EXPECT_EQ(t3.find('\r'), Bytes::npos);
    };
    expect_source("main() {\r\n  x = 1;\r\n}\r\n", want);
}

TEST_F(Hostile, LoneCarriageReturnsAreBlanksOnOneLine) {
    Outcome want = clean();
    want.check = t3_contains("   ;; ---- 1: main() {\r  x = 1;\r}\r\n");
    expect_source("main() {\r  x = 1;\r}\r", want);
}

TEST_F(Hostile, CarriageReturnsDoNotCountTowardTheTextLimit) {
    // 19996 bytes in the file, 10000 once every CR of a pair is gone.
    Outcome want = clean();
    want.exact["prog.out"] = empty_program_object(3);
    expect_source("a;" + repeat("\r\n", 9996) + "b;", want);
}

TEST_F(Hostile, TenThousandBytesAreReadWhole) {
    Outcome want = clean();
    want.exact["prog.out"] = empty_program_object(3);
    expect_source("a;" + Bytes(9996, ' ') + "b;", want);
}

// A text over the limit is refused whole, never cut: a cut text would be
// compiled as if its first 10000 bytes were the program.
TEST_F(Hostile, TheByteAfterTenThousandRefusesTheSource) {
    // The final ";" is byte 10001.
    expect_source("a;" + Bytes(9997, ' ') + "b;", error("source too long > 10000 bytes : prog.c\n"));
}

TEST_F(Hostile, AFinalLineEndPairEndsATenThousandByteText) {
    // 10001 bytes in the file, 10000 once the CR of the last pair is gone.
    Outcome want = clean();
    want.exact["prog.out"] = empty_program_object(3);
    expect_source("a;" + Bytes(9995, ' ') + "b;\r\n", want);
}

TEST_F(Hostile, AMegabyteSourceIsRefused) {
    expect_source("main() { print(1); }\n" + Bytes(1 << 20, ' '), error("source too long > 10000 bytes : prog.c\n"));
}

TEST_F(Hostile, TenThousandAndOneLines) {
    Outcome want = clean();
    want.exact["prog.out"] = empty_program_object(1);
    expect_source(Bytes(10000, '\n'), want);
}

TEST_F(Hostile, TenThousandLinesAndOneByteTooMany) {
    expect_source(Bytes(10000, '\n') + "x", error("source too long > 10000 bytes : prog.c\n"));
}

TEST_F(Hostile, ABlockLeftOpenOverTenThousandBytesOfLines) {
    expect_source("main(){" + Bytes(9993, '\n'), error("line 9994 near 'main' : missing tkRBRACE\n"));
}

TEST_F(Hostile, ACommentOfASourceLineFarDown) {
    Outcome want = clean();
    want.check = t3_contains("   ;; ---- 9981: main(){x=1;}\n");
    expect_source(Bytes(9980, '\n') + "main(){x=1;}", want);
}

TEST_F(Hostile, ATenThousandByteLine) {
    Bytes source = "main(){x=" + repeat("1+", 4994) + "1;}";
    ASSERT_EQ(source.size(), 10000u);
    Outcome want = clean();
    want.check = t3_contains("   ;; ---- 1: " + source + "\n");
    expect_source(source, want);
}

TEST_F(Hostile, DeepestParentheses) {
    Bytes source = "main(){x=" + Bytes(4994, '(') + "1" + Bytes(4994, ')') + ";}";
    ASSERT_EQ(source.size(), 10000u);
    Outcome want = clean();
    // Parentheses emit nothing: Func 0 1, Lval 1, Lit 1, Set, Ret0.
    want.exact["prog.out"] =
        object_file({0x0A, 0, 5, 0x0F, 0x0B, 0, 0, 0, 1, 0x01, 0, 1, 0x00, 0, 1, 0x06, 0x0D}, 1);
    expect_source(source, want);
}

TEST_F(Hostile, DeepestIfStatements) {
    Bytes source = "main(){" + repeat("if(1)", 1998) + ";}";
    Outcome want = clean();
    want.check = [](const fs::path& dir) {
        // Func, 1998 times Lit 1 and Jz, Ret0: code top 5 + 5 + 1998 * 6 + 1.
        Bytes out = read_bytes(dir / "prog.out");
        EXPECT_EQ(out.size(), 15u + 11999u);
    };
    expect_source(source, want);
}

TEST_F(Hostile, DeepestWhileBlocksOverManyLines) {
    Bytes source = "main(){\n" + repeat("while(1){\n", 908) + Bytes(908, '}') + "}";
    expect_source(source, clean());
}

TEST_F(Hostile, DeepestNegations) {
    Bytes source = "main(){x=" + repeat("-(", 3329) + "1" + Bytes(3329, ')') + ";}";
    expect_source(source, clean());
}

TEST_F(Hostile, ASourceThatIsADirectory) {
    fs::create_directory(dir_ / "prog.c");
    put_old_outputs();
    expect({"prog.c"}, error("cannot open : prog.c\n"));
}

TEST_F(Hostile, ASourceThatDoesNotExist) {
    put_old_outputs();
    expect({"prog.c"}, error("cannot open : prog.c\n"));
}

TEST_F(Hostile, ASourceWithoutReadPermission) {
    if (is_root()) GTEST_SKIP() << "runs as root: a missing read permission does not stop root";
    write_bytes(dir_ / "prog.c", "main(){}");
    fs::permissions(dir_ / "prog.c", fs::perms::none);
    put_old_outputs();
    expect({"prog.c"}, error("cannot open : prog.c\n"));
}

TEST_F(Hostile, AnOutputDirectoryWithoutWritePermission) {
    if (is_root()) GTEST_SKIP() << "runs as root: a missing write permission does not stop root";
    fs::create_directory(dir_ / "ro");
    write_bytes(dir_ / "ro" / "prog.c", "main(){}");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    expect({"ro/prog.c"}, error("cannot open : ro/prog.t3\n"));
}

TEST_F(Hostile, OutputsThatAlreadyExistReadOnly) {
    write_bytes(dir_ / "prog.c", "main(){print(1);}");
    put_old_outputs();
    for (const char* name : {"prog.t3", "prog.out", "prog.lst"}) fs::permissions(dir_ / name, fs::perms::owner_read);
    if (is_root()) {
        // Root may write them: a clean compile that replaces all three.
        Outcome want = clean();
        want.exact["prog.lst"] =
            "\n    1 Call 5 \n    4 Stop \n    5 Func 0 0 \n   10 Lit 1 \n   13 Print \n   14 Ret0 ";
        expect({"prog.c"}, want);
    } else {
        // The first output cannot be created; nothing else is touched.
        expect({"prog.c"}, error("cannot open : prog.t3\n"));
    }
}

TEST_F(Hostile, AnOutputNameThatIsADirectory) {
    write_bytes(dir_ / "prog.c", "main(){print(1);}");
    put_old_outputs();
    fs::remove(dir_ / "prog.out");
    fs::create_directory(dir_ / "prog.out");
    // The assembly text, written first, stays; the listing is never reached.
    Outcome want = error("cannot open : prog.out\n");
    want.written = {"prog.t3"};
    expect({"prog.c"}, want);
}

TEST_F(Hostile, AnOutputOnAFullDevice) {
    write_bytes(dir_ / "prog.c", "main(){print(1);}");
    put_old_outputs();
    fs::remove(dir_ / "prog.t3");
    fs::create_symlink("/dev/full", dir_ / "prog.t3");
    // The write fails without a message; the later outputs are still written.
    Outcome want = error("");
    want.written = {"prog.out", "prog.lst"};
    expect({"prog.c"}, want);
}

TEST_F(Hostile, ASourceNamedLikeItsOwnOutputs) {
    for (const char* ext : {".t3", ".out", ".lst"}) {
        SCOPED_TRACE(ext);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string name = std::string("prog") + ext;
        write_bytes(dir_ / name, "main(){}");
        expect({name}, error("output would overwrite source : " + name + "\n"));
        expect({"./" + name}, error("output would overwrite source : ./" + name + "\n"));
    }
}

TEST_F(Hostile, AnOutputThatIsTheSourceUnderAnotherName) {
    write_bytes(dir_ / "x.c", "main(){}");
    fs::create_hard_link(dir_ / "x.c", dir_ / "x.lst");
    expect({"x.c"}, error("output would overwrite source : x.lst\n"));
    fs::remove(dir_ / "x.lst");
    fs::create_symlink("x.c", dir_ / "x.out");
    expect({"x.c"}, error("output would overwrite source : x.out\n"));
}

TEST_F(Hostile, PathsWithSpacesAndBytesAboveAscii) {
    const Bytes names[] = {"my prog.c", " lead.c", "pr\xc3\xa9" "c\xc3\xa9" "dent.c", "\xff\xfe\x01.c", "tab\tname.c"};
    for (const Bytes& name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_bytes(dir_ / name, "main(){print(1);}");
        std::string base = name.substr(0, name.size() - 2);
        put_old_outputs(base);
        expect({name}, clean(base));
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "a dir \xe2\x82\xac");
    write_bytes(dir_ / "a dir \xe2\x82\xac" / "prog.c", "main(){}");
    expect({"a dir \xe2\x82\xac/prog.c"}, clean("a dir \xe2\x82\xac/prog"));
}

// A relative path of exactly `length` characters: directories of 200 "d"s
// and a file name of "p"s ending in ".c".
Bytes long_path(std::size_t length) {
    Bytes path;
    while (length - path.size() > 250) path += Bytes(200, 'd') + "/";
    path += Bytes(length - path.size() - 2, 'p') + ".c";
    return path;
}

// Creates the directories of `path` one by one, from `dir`.
void make_long_file(const fs::path& dir, const Bytes& path, const Bytes& content) {
    fs::path here = fs::current_path();
    fs::current_path(dir);
    std::size_t start = 0, slash = 0;
    while ((slash = path.find('/', start)) != Bytes::npos) {
        Bytes part = path.substr(start, slash - start);
        fs::create_directory(part);
        fs::current_path(part);
        start = slash + 1;
    }
    write_bytes(path.substr(start), content);
    fs::current_path(here);
}

// Walks down the directories of `path` from `dir`, calls `at_bottom` in the
// deepest one, and climbs back; with `remove` set, each directory is emptied
// and removed on the way up (paths this long are beyond remove_all).
void walk_long_path(const fs::path& dir, const Bytes& path, const std::function<void()>& at_bottom,
                    bool remove) {
    fs::path here = fs::current_path();
    fs::current_path(dir);
    std::vector<Bytes> parts;
    std::size_t start = 0, slash = 0;
    while ((slash = path.find('/', start)) != Bytes::npos) {
        parts.push_back(path.substr(start, slash - start));
        fs::current_path(parts.back());
        start = slash + 1;
    }
    at_bottom();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (remove)
            for (const auto& item : fs::directory_iterator(".")) fs::remove(item.path());
        fs::current_path("..");
        if (remove) fs::remove(*it);
    }
    fs::current_path(here);
}

// The names in the deepest directory of `path`.
std::set<std::string> deepest_names(const fs::path& dir, const Bytes& path) {
    std::set<std::string> names;
    walk_long_path(
        dir, path,
        [&] {
            for (const auto& item : fs::directory_iterator(".")) names.insert(item.path().filename().string());
        },
        false);
    return names;
}

TEST_F(Hostile, APathLongerThanThePlatformAllows) {
    for (std::size_t length : {4096u, 5000u, 70000u}) {
        SCOPED_TRACE(length);
        Bytes path(length, 'a');
        expect({path}, error("cannot open : " + path + "\n"));
    }
}

TEST_F(Hostile, ALongPathWhoseOutputNamesAreTooLong) {
    // The source path has 4095 characters; "<base>.t3" would have 4096.
    Bytes path = long_path(4095);
    make_long_file(dir_, path, "main(){}");
    Bytes t3 = path.substr(0, path.size() - 2) + ".t3";
    expect({path}, error("cannot open : " + t3 + "\n"), {path.substr(0, 200)});
    Bytes file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(deepest_names(dir_, path), std::set<std::string>{file});
    walk_long_path(dir_, path, [] {}, true);
}

TEST_F(Hostile, ALongPathThatStillFits) {
    // 4000 characters: every output name fits the platform's limit.
    Bytes path = long_path(4000);
    make_long_file(dir_, path, "main(){}");
    Outcome want;
    expect({path}, want, {path.substr(0, 200)});
    Bytes file = path.substr(path.rfind('/') + 1);
    Bytes base = file.substr(0, file.size() - 2);
    EXPECT_EQ(deepest_names(dir_, path), (std::set<std::string>{file, base + ".t3", base + ".out", base + ".lst"}));
    walk_long_path(dir_, path, [] {}, true);
}

}  // namespace
