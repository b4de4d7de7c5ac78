// The differential test: 600 generated programs (program_generator.h) with
// fixed seeds are compiled in this process and run on both machines, which
// must print the same bytes and end with the same status. The icode machine
// must also stop normally: the generator promises programs that terminate
// without an error, and a test whose programs all failed alike would prove
// nothing.
//
// The seeds run in batches, one test each, so that ctest can spread them
// over several processes. A failure shows the seed, the program and both
// runs; `generate_program(seed)` gives the same program again.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "program_generator.h"
#include "run_support.h"

namespace {

constexpr std::uint64_t first_seed = 1;
constexpr int batches = 8;
constexpr int seeds_per_batch = 75;
// far above what any generated program executes
constexpr std::uint64_t step_limit = 5'000'000;

std::string describe(const machines::RunResult& r) {
    return "status " + std::to_string(r.status) + (r.error.empty() ? "" : " (" + r.error + ")") +
           ", output:\n" + r.output;
}

class Differential : public testing::TestWithParam<int> {};

TEST_P(Differential, BothMachinesAgreeOnGeneratedPrograms) {
    runtest::TempDir dir;
    for (int k = 0; k < seeds_per_batch; ++k) {
        std::uint64_t seed = first_seed + static_cast<std::uint64_t>(GetParam() * seeds_per_batch + k);
        rungen::GeneratedProgram program = rungen::generate_program(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", program:\n" + program.source);

        runtest::Compiled c = runtest::compile_source(dir, program.source);
        ASSERT_EQ(c.status, 0) << c.stdout_text;
        ASSERT_EQ(c.stdout_text, "");
        // the generator keeps programs inside the code buffer by counting
        // their icode; the object file is its 16-byte header and the code
        ASSERT_EQ(c.object.size(), 16u + static_cast<std::size_t>(program.code_bytes));

        machines::RunResult icode = runtest::run_object(c.object, step_limit);
        machines::RunResult target = runtest::run_assembly(c.assembly, step_limit);
        ASSERT_EQ(icode.status, 0) << "icode machine: " << describe(icode);
        ASSERT_EQ(target.status, icode.status) << "target: " << describe(target) << "\nicode machine: "
                                               << describe(icode);
        ASSERT_EQ(target.output, icode.output);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, testing::Range(0, batches),
                         [](const testing::TestParamInfo<int>& info) {
                             return "batch" + std::to_string(info.param);
                         });

// The seeds together use every construct the generator can write, so a
// change to it cannot quietly drop one.
TEST(Generator, SeedsCoverTheLanguage) {
    constexpr std::size_t features = static_cast<std::size_t>(rungen::Feature::count);
    int programs_with[features] = {};
    for (int k = 0; k < batches * seeds_per_batch; ++k) {
        rungen::GeneratedProgram p = rungen::generate_program(first_seed + static_cast<std::uint64_t>(k));
        for (std::size_t f = 0; f < features; ++f)
            if (p.features.test(f)) ++programs_with[f];
    }
    for (std::size_t f = 0; f < features; ++f)
        EXPECT_GE(programs_with[f], batches * seeds_per_batch / 20)
            << rungen::feature_name(static_cast<rungen::Feature>(f));
}

TEST(Generator, SameSeedSameProgram) {
    EXPECT_EQ(rungen::generate_program(7).source, rungen::generate_program(7).source);
    EXPECT_NE(rungen::generate_program(7).source, rungen::generate_program(8).source);
}

}  // namespace
