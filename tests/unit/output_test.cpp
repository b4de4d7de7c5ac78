// The output writer formats its templates itself; these tests hold it to
// what printf would write for the same template and arguments, across the
// block buffer's boundary as well.
#include <climits>
#include <cstdio>
#include <string>

#include "fixture.h"

namespace {

class OutputTest : public ModuleTest {};

struct IntCase {
    const char* format;
    int value;
};

TEST_F(OutputTest, IntegersAsPrintfWritesThem) {
    const IntCase cases[] = {
        {"%d", 0},        {"%d", 7},           {"%d", -1},         {"%d", 65535},     {"%d", INT_MAX},
        {"%d", INT_MIN},  {"%5d", 1},          {"%5d", 12345},     {"%5d", 123456},   {"%5d", -42},
        {"\n%5d %s ", 5}, {"@%d bp", -3},      {"#%d", -2147483647}, {"r%d", 28},
    };
    std::string expected;
    for (const IntCase& c : cases) {
        char text[64];
        if (std::string(c.format).find("%s") != std::string::npos) {
            std::snprintf(text, sizeof text, c.format, c.value, "Call");
            put(c.format, c.value, "Call");
        } else {
            std::snprintf(text, sizeof text, c.format, c.value);
            put(c.format, c.value);
        }
        expected += text;
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(OutputTest, StringsAndLiteralTextPassUnchanged) {
    put("   ;; ---- %d: %s\n", 12, "  x = 100%; // \t tab");
    put("%s", "");
    put(".s\n rz 0\n");
    EXPECT_EQ(written(), "   ;; ---- 12:   x = 100%; // \t tab\n.s\n rz 0\n");
}

TEST_F(OutputTest, TextLongerThanTheBufferArrivesWhole) {
    std::string line(70000, 'a');
    line[69999] = 'z';
    put("<%s>", line.c_str());
    for (unsigned b = 0; b < 256; ++b) put_byte(b);
    std::string expected = "<" + line + ">";
    for (unsigned b = 0; b < 256; ++b) expected += static_cast<char>(b);
    EXPECT_EQ(written(), expected);
}

// Every template takes one of two ways: split once and copied in blocks, or
// (too long, too many conversions, "%%") formatted as it is read. Both must
// write printf's bytes, on the first use and on later ones alike.
TEST_F(OutputTest, EveryKindOfTemplateWritesPrintfsBytes) {
    static const std::string long_literal(150, 'L');
    // Templates must outlive their use; these last for the process.
    static const std::string long_template = long_literal + " %d " + long_literal + "\n";
    const char* nine = "%d %d %d %d %d %d %d %d %d|";
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        char text[512];
        std::snprintf(text, sizeof text, "   ld   r%d #%d\n", 3, -70000);
        expected += text;
        put("   ld   r%d #%d\n", 3, -70000);
        std::snprintf(text, sizeof text, long_template.c_str(), round);
        expected += text;
        put(long_template.c_str(), round);
        std::snprintf(text, sizeof text, nine, 1, 2, 3, 4, 5, 6, 7, 8, round);
        expected += text;
        put(nine, 1, 2, 3, 4, 5, 6, 7, 8, round);
        expected += "100% of r7\n";
        put("100%% of r%d\n", 7);
        std::snprintf(text, sizeof text, "%s%5d%s%d", "a", -12, "", INT_MIN);
        expected += text;
        put("%s%5d%s%d", "a", -12, "", INT_MIN);
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(OutputTest, SplitTemplatesCrossTheBufferBoundary) {
    std::string expected;
    std::string line(1000, 'x');
    for (int i = 0; i < 20000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "   ld   r%d @%d bp\n", i % 29, -i);
        expected += text;
        put("   ld   r%d @%d bp\n", i % 29, -i);
        if (i % 100 == 0) {
            expected += ";; " + line + "\n";
            put(";; %s\n", line.c_str());
        }
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(OutputTest, MutedOutputWritesNothing) {
    output_muted = true;
    put("ld r%d\n", 1);
    put_byte(7);
    output_muted = false;
    EXPECT_EQ(written(), "");
}

TEST_F(OutputTest, FormatTextCutsToItsBuffer) {
    char label[8];
    format_text(label, sizeof label, "label_%d", 65535);
    EXPECT_STREQ(label, "label_6");
    format_text(label, sizeof label, "skip_%d", 3);
    EXPECT_STREQ(label, "skip_3");
}

TEST_F(OutputTest, FailedWriteIsReported) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* saved = output_file;
    output_file = full;
    put("%s", std::string(100000, 'x').c_str());
    EXPECT_FALSE(flush_output());
    std::fclose(full);
    output_file = saved;
    EXPECT_TRUE(flush_output());
}

}  // namespace
