// Problem notes: the message's text without its line end.
#include "codegen/problems.h"

#include <utility>

#include "base/problem_texts.h"

namespace compiler {

void Problems::add(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    notes_->push_back(ProblemNote{position_, std::move(text)});
}

void Problems::note_unsupported(const char* name) {
    if (notes_ != nullptr && !writer_.muted()) add(std::string(name) + base::problem_not_supported);
}

}  // namespace compiler
