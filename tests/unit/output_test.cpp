// The output writer formats its templates itself; these tests hold it to
// what printf would write for the same template and arguments, across the
// block buffer's boundary as well.
#include <climits>
#include <cstdio>
#include <string>

#include "fixture.h"

namespace {

class OutputTest : public ModuleTest {};

// Writes template T through `put` and adds what snprintf makes of it to
// `expected`.
template <const char* T, typename... Args>
void put_and_expect(std::string& expected, Args... args) {
    // snprintf cuts at 511 characters while put does not, so arguments passed through here must
    // keep the expanded line within that.
    char text[512];
    std::snprintf(text, sizeof text, T, args...);
    expected += text;
    writer().put<T>(args...);
}

constexpr char kNumber[] = "%d";
constexpr char kWide[] = "%5d";
constexpr char kListing[] = "\n%5d %s ";
constexpr char kLocal[] = "@%d bp";
constexpr char kImmediate[] = "#%d";
constexpr char kRegister[] = "r%d";
constexpr char kThree[] = "   add  r%d r%d r%d\n";
constexpr char kMixed[] = "%s%5d%s%d|";
constexpr char kSixteen[] = "[%16d]";
constexpr char kPlain[] = ".s\n rz 0\n";
constexpr char kEmpty[] = "%s";
constexpr char kComment[] = "   ;; ---- %d: %s\n";

TEST_F(OutputTest, NumbersAsPrintfWritesThem) {
    std::string expected;
    // The values cluster around changes in digit count and the width 5: 99999 fills %5d exactly
    // and 100000 must overrun it uncut. INT_MIN is a case of its own because negating it overflows
    // an int.
    for (int v : {0, 7, 9, 10, 99, 100, 101, 9999, 10000, 65535, 99999, 100000, 999999, 1000000, 123456789,
                  1000000000, INT_MAX, -1, -9, -10, -99, -100, -65535, -2147483647, INT_MIN}) {
        put_and_expect<kNumber>(expected, v);
        put_and_expect<kWide>(expected, v);
        put_and_expect<kLocal>(expected, v);
        put_and_expect<kImmediate>(expected, v);
        put_and_expect<kSixteen>(expected, v);
    }
    put_and_expect<kListing>(expected, 5, "Call");
    put_and_expect<kListing>(expected, 123456, "Printch");
    put_and_expect<kRegister>(expected, 28);
    put_and_expect<kThree>(expected, 1, 2, 28);
    put_and_expect<kMixed>(expected, "a", -12, "", INT_MIN);
    EXPECT_EQ(written(), expected);
}

TEST_F(OutputTest, StringsAndLiteralTextPassUnchanged) {
    std::string expected;
    // The percent sign in the argument must be copied as it is, not read as a directive. Comparing
    // expected with the literal as well checks the reference itself.
    put_and_expect<kComment>(expected, 12, "  x = 100%; // \t tab");
    put_and_expect<kEmpty>(expected, "");
    put_and_expect<kPlain>(expected);
    EXPECT_EQ(written(), "   ;; ---- 12:   x = 100%; // \t tab\n.s\n rz 0\n");
    EXPECT_EQ(expected, "   ;; ---- 12:   x = 100%; // \t tab\n.s\n rz 0\n");
}

// Strings of every length around the part copied byte by byte, and lines
// that cross the buffer's end at every offset.
TEST_F(OutputTest, StringsOfEveryLengthCrossTheBufferBoundary) {
    std::string expected;
    std::string text;
    // Text lengths run from 0 to 39 and i gains digits on the way, so line lengths shift against
    // the block size; the letter changes too, which makes a lost or doubled piece show.
    for (int i = 0; i < 20000; ++i) {
        text.assign(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
        put_and_expect<kComment>(expected, i, text.c_str());
        put_and_expect<kThree>(expected, i % 29, -i, i);
    }
    EXPECT_EQ(written(), expected);
}

constexpr char kAngle[] = "<%s>";

TEST_F(OutputTest, TextLongerThanTheBufferArrivesWhole) {
    std::string line(70000, 'a');
    line[69999] = 'z';
    writer().put<kAngle>(line.c_str());
    for (unsigned b = 0; b < 256; ++b) writer().put_byte(b);
    std::string expected = "<" + line + ">";
    for (unsigned b = 0; b < 256; ++b) expected += static_cast<char>(b);
    std::string code(70001, '\0');
    // i * 7 modulo 256 runs through all 256 byte values, zero included, so put_bytes must go by
    // the length it is given.
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 7);
    writer().put_bytes(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    expected += code;
    EXPECT_EQ(written(), expected);
}

constexpr char kLoad[] = "ld r%d\n";

TEST_F(OutputTest, MutedOutputWritesNothing) {
    writer().set_muted(true);
    writer().put<kLoad>(1);
    writer().put_byte(7);
    writer().put_bytes(reinterpret_cast<const std::uint8_t*>("ab"), 2);
    char label[8] = "old";
    // Muted text is dropped, not held back for later, and format_text is muted too: it replaces
    // old with an empty string, so a label formatted while muted is of no use afterwards.
    writer().format_text<kLoad>(label, sizeof label, 2);
    writer().set_muted(false);
    EXPECT_EQ(written(), "");
    EXPECT_STREQ(label, "");
}

constexpr char kLabel[] = "label_%d";
constexpr char kSkip[] = "skip_%d";

// The size includes the closing zero: 8 leaves seven characters, so label_65535 becomes label_6,
// and 1 leaves room for the zero alone.
TEST_F(OutputTest, FormatTextCutsToItsBuffer) {
    char label[8];
    writer().format_text<kLabel>(label, sizeof label, 65535);
    EXPECT_STREQ(label, "label_6");
    writer().format_text<kSkip>(label, sizeof label, 3);
    EXPECT_STREQ(label, "skip_3");
    writer().format_text<kSkip>(label, 1, 3);
    EXPECT_STREQ(label, "");
}

constexpr char kAny[] = "%s";

TEST_F(OutputTest, FailedWriteIsReported) {
    // /dev/full is the Linux device on which writes fail for lack of space; where it does not
    // exist, the test stops at the check below.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    writer().to_file(full);
    writer().put<kAny>(std::string(100000, 'x').c_str());
    EXPECT_FALSE(writer().flush());
    std::fclose(full);
    // The failed stream is already closed, so the writer has to be pointed back at the test's file
    // before it flushes again. That flush must succeed, so an earlier failure may not stick to the
    // writer.
    writer().to_file(file());
    EXPECT_TRUE(writer().flush());
}

}  // namespace
