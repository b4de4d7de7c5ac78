// The non-fatal problems that the code generator writes into its output
// (or prints), noted with the position of the instruction being translated
// for whoever asks for them. Only the written pass is noted, not the muted
// analysis pass, so each problem is noted once.
#pragma once

#include <string>
#include <vector>

#include "base/output.h"

namespace compiler {

struct ProblemNote {
    int position;
    std::string text;  // without its line end
};

class Problems {
public:
    // `position` is where the code generator is translating.
    Problems(const base::Writer& writer, const int& position) : writer_(writer), position_(position) {}

    void collect_into(std::vector<ProblemNote>* notes) { notes_ = notes; }

    void note(const char* text) {
        if (notes_ != nullptr && !writer_.muted()) add(text);
    }
    void note_unsupported(const char* name);

private:
    void add(std::string text);

    const base::Writer& writer_;
    const int& position_;
    std::vector<ProblemNote>* notes_ = nullptr;
};

}  // namespace compiler
