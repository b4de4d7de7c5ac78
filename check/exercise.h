// An exercise as a teacher writes it: a JSON object with a title, the text
// of the task, the starter code handed to learners, optionally a model
// solution, and the cases. A case's `main` is a program text appended to a
// submission (after one line end); the language runs the last definition of
// a function, so the case's `main` is the one that runs and calls the
// learner's functions. `main`, `output`, `starter` and `solution` are bytes:
// each JSON character one byte, U+0000 to U+00FF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace checker {

// The limits of a case's fields.
constexpr std::uint64_t max_steps = 1'000'000'000'000;
constexpr std::int64_t max_case_score = 1'000'000;

struct Case {
    std::string name;    // UTF-8, not empty, no control character, unique in the exercise
    std::string main;    // bytes appended to the submission
    std::string output;  // bytes both machines must print
    std::uint64_t steps = 0;  // step limit of each machine, 1 to max_steps
    bool hidden = false;      // its main and output are never shown
    int score = 1;            // what passing it is worth, 0 to max_case_score
};

struct Exercise {
    std::string title;  // UTF-8, no control character
    std::string text;   // UTF-8
    std::string starter;                  // bytes
    std::optional<std::string> solution;  // bytes
    std::vector<Case> cases;              // at least one
};

// Reads an exercise file's text. On failure returns nothing and sets error
// to one line naming where in the text the problem is
// ("line 7, column 17: \"steps\" must be a whole number from 1 to ...").
std::optional<Exercise> read_exercise(std::string_view json_text, std::string& error);

}  // namespace checker
