// The fixture shared by the unit tests. Each test starts with a fresh
// compilation whose writer points at an anonymous temporary file;
// `written()` returns its text together with what the writer still
// buffers. The modules of the test's compilation are reached through
// free functions (symbols(), code(), lexer(), ...), so that helpers and
// lambdas outside the fixture reach them too. `load_source` loads a text
// as the driver does and makes its first character current, and
// `aborted_with` runs a step that must end the compile and returns the
// messages it added.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "driver/compilation.h"

using namespace compiler;

namespace unit {
inline Compilation* current = nullptr;
}  // namespace unit

inline Compilation& compilation() { return *unit::current; }
inline base::Writer& writer() { return unit::current->writer; }
inline base::Report& report() { return unit::current->report; }
inline SourceText& source() { return unit::current->source; }
inline Lexer& lexer() { return unit::current->lexer; }
inline Symbols& symbols() { return unit::current->symbols; }
inline CodeBuffer& code() { return unit::current->code; }
inline Parser& parser() { return unit::current->parser; }
inline CodeGenerator& generator() { return unit::current->generator; }
inline Operands& operands() { return unit::current->generator.operands(); }

class ModuleTest : public testing::Test {
protected:
    void SetUp() override {
        compilation_ = make_compilation();
        unit::current = compilation_.get();
        file_ = std::tmpfile();
        ASSERT_NE(file_, nullptr);
        writer().to_file(file_);
    }

    void TearDown() override {
        writer().discard();
        writer().to_file(nullptr);
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        unit::current = nullptr;
        compilation_.reset();
    }

    // Starts over from a fresh compilation, for tests that loop over cases.
    void restart() {
        TearDown();
        SetUp();
    }

    // Everything written into the file so far, the buffered text included;
    // the writing position stays.
    std::string written() {
        EXPECT_TRUE(writer().flush());
        std::fflush(file_);
        long end = std::ftell(file_);
        std::string text(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
        std::rewind(file_);
        std::size_t got = std::fread(text.data(), 1, text.size(), file_);
        text.resize(got);
        std::fseek(file_, end, SEEK_SET);
        return text;
    }

    // Loads `bytes` as the source and makes its first character current.
    void load_source(std::string_view bytes) {
        ASSERT_TRUE(source().load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        source().advance();
    }

    // Runs `step`, which must end the compile with CompileAbort, and
    // returns the messages it added.
    template <class Step>
    std::string aborted_with(Step step) {
        std::size_t before = report().text().size();
        bool aborted = false;
        try {
            step();
        } catch (const base::CompileAbort&) {
            aborted = true;
        }
        EXPECT_TRUE(aborted) << "the step did not end the compile";
        return report().text().substr(before);
    }

    std::FILE* file() const { return file_; }

private:
    std::unique_ptr<Compilation> compilation_;
    std::FILE* file_ = nullptr;
};
