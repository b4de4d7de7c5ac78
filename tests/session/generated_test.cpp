// Both machines driven together by line on generated programs (the run
// tests' generator, which leaves out the shapes the two translations give
// different meanings): at every stop of every control by line, to the end,
// the two stand at the same line and depth with the same output.
#include <gtest/gtest.h>

#include <random>

#include "program_generator.h"
#include "session_support.h"

namespace sessiontest {
namespace {

constexpr std::uint64_t first_seed = 5000;
constexpr int seeds = 100;

TEST(Generated, BothMachinesStayInStepByLine) {
    // mostly forward
    const Control forward[] = {Control::line,      Control::line,     Control::line,     Control::over,
                               Control::over,      Control::out,      Control::run,      Control::line,
                               Control::back_line, Control::back_over, Control::back_out, Control::back_run};
    for (int k = 0; k < seeds; ++k) {
        const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(k);
        const rungen::GeneratedProgram program = rungen::generate_program(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", program:\n" + program.source);
        Session s(input_of(program.source));
        ASSERT_TRUE(s.loaded(Machine::t3));
        ASSERT_TRUE(s.loaded(Machine::icode));
        std::mt19937 rng(static_cast<unsigned>(seed));
        // breakpoints on a few lines the program has
        s.set_breakpoints({static_cast<int>(3 + rng() % 20), static_cast<int>(3 + rng() % 20)});
        int stops = 0;
        while (!(s.status(Machine::t3) && s.status(Machine::icode)) && stops < 20000) {
            // a few hundred mixed presses, then lines to the end
            const Control c = stops < 300 ? forward[rng() % std::size(forward)] : Control::line;
            run(s, c);
            ++stops;
            ASSERT_EQ(stop_of(s, Machine::t3), stop_of(s, Machine::icode))
                << "stop " << stops << " control " << static_cast<int>(c);
            ASSERT_EQ(s.following(), machines::Following::both) << "stop " << stops;
        }
        EXPECT_EQ(s.status(Machine::t3), 0);
        EXPECT_EQ(s.status(Machine::icode), 0);
    }
}

}  // namespace
}  // namespace sessiontest
