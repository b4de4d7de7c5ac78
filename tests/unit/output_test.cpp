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
