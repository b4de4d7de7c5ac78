// The base-name rule that names the output files: a leading run of
// components made only of dots, each followed by "/", stays as it stands;
// of the rest, leading dots are skipped and the name ends at the next dot;
// a rest made only of dots, or empty, stays whole.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "driver/driver.h"

using compiler::cut_base_name;

namespace {

struct BaseCase {
    const char* arg;
    const char* base;
};

constexpr BaseCase kBaseNames[] = {
    {"prog.c", "prog"},
    {"prog", "prog"},
    {"a.b.c", "a"},
    {"prog.", "prog"},
    {".hidden.c", "hidden"},
    {"..hidden", "hidden"},
    {"dir.old/prog.c", "dir"},      // the dot in the directory ends the name
    {"dir/.hidden.c", "dir/"},      // that dot follows "/", not a dot
    {"a/./b.c", "a/"},              // "./" counts only at the start
    {".", "."},
    {"..", ".."},
    {"...", "..."},
    {"", ""},
    {"./prog.c", "./prog"},
    {"./prog", "./prog"},
    {"../dir/x.c", "../dir/x"},
    {"../src/x.c", "../src/x"},
    {"./.hidden.c", "./hidden"},
    {"././a.b", "././a"},
    {"./../a.b.c", "./../a"},
    {".../x.c", ".../x"},           // any component made only of dots
    {"./", "./"},                    // empty rest
    {"./..", "./.."},                // rest made only of dots
    {"../...", "../..."},
    {"./.x", "./x"},
};

TEST(BaseName, CutsTheArgumentByTheRule) {
    for (const BaseCase& c : kBaseNames) {
        std::array<char, 64> base;
        base.fill('#');
        cut_base_name(c.arg, base.data(), base.size());
        EXPECT_STREQ(base.data(), c.base) << "argument \"" << c.arg << "\"";
    }
}

// The buffer needs only one byte more than the argument, and nothing is
// written beyond the terminator of the argument's copy.
TEST(BaseName, StaysInsideABufferOneLongerThanTheArgument) {
    for (const BaseCase& c : kBaseNames) {
        std::size_t length = std::strlen(c.arg);
        std::array<char, 64> base;
        base.fill('#');
        cut_base_name(c.arg, base.data(), length + 1);
        EXPECT_STREQ(base.data(), c.base) << "argument \"" << c.arg << "\"";
        for (std::size_t i = length + 1; i < base.size(); ++i)
            ASSERT_EQ(base[i], '#') << "argument \"" << c.arg << "\" wrote byte " << i;
    }
}

TEST(BaseName, ALongPathOfDotComponentsIsKeptWhole) {
    std::string arg;
    for (int i = 0; i < 300; ++i) arg += i % 2 == 0 ? "./" : "../";
    std::string expected = arg + "name";
    arg += ".name.c";
    std::string base(arg.size() + 1, '#');
    cut_base_name(arg.c_str(), base.data(), base.size());
    EXPECT_STREQ(base.c_str(), expected.c_str());
}

}  // namespace
