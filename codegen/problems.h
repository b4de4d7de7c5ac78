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
    explicit Problems(const base::Writer& writer) : writer_(writer) {}

    void collect_into(std::vector<ProblemNote>* notes) { notes_ = notes; }
    void set_position(int position) { position_ = position; }

    void note(const char* text) {
        if (notes_ != nullptr && !writer_.muted()) add(text);
    }
    void note_unsupported(const char* name);

private:
    void add(std::string text);

    const base::Writer& writer_;
    std::vector<ProblemNote>* notes_ = nullptr;
    int position_ = 0;
};

}  // namespace compiler
