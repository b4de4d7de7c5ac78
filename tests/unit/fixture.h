// The fixture shared by the unit tests. Each test starts with every module
// reset and the character classes built, and `output_file` pointing at an
// anonymous temporary file; `written()` returns its text together with what
// the writer still buffers. `load_source` puts a text into a temporary
// source file and reads it as the driver does, and `aborted_with` runs a
// step that must end the compile and returns what it printed on standard
// output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codegen/passes.h"
#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "driver/output.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "icode/code.h"

class ModuleTest : public testing::Test {
protected:
    void SetUp() override {
        reset_compiler();
        init_char_classes();
        output_file = std::tmpfile();
        ASSERT_NE(output_file, nullptr);
    }

    void TearDown() override {
        discard_output();
        if (output_file != nullptr) std::fclose(output_file);
        output_file = nullptr;
        if (!source_path_.empty()) std::remove(source_path_.c_str());
        source_path_.clear();
    }

    // Starts over from a fresh state, for tests that loop over cases.
    void restart() {
        TearDown();
        SetUp();
    }

    // Everything written into `output_file` so far, the buffered text
    // included; the writing position stays.
    std::string written() {
        EXPECT_TRUE(flush_output());
        std::fflush(output_file);
        long end = std::ftell(output_file);
        std::string text(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
        std::rewind(output_file);
        std::size_t got = std::fread(text.data(), 1, text.size(), output_file);
        text.resize(got);
        std::fseek(output_file, end, SEEK_SET);
        return text;
    }

    // Writes `bytes` into a temporary file, reads it as the source and makes
    // its first character current.
    void load_source(std::string_view bytes) {
        std::string path = testing::TempDir() + "unit_source_XXXXXX";
        int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        source_path_ = path;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        read_source(source_path_.c_str());
        advance();
    }

    // Runs `step`, which must end the compile with CompileAbort, and returns
    // what it printed on standard output.
    template <class Step>
    std::string aborted_with(Step step) {
        testing::internal::CaptureStdout();
        bool aborted = false;
        try {
            step();
        } catch (const CompileAbort&) {
            aborted = true;
        }
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(aborted) << "the step did not end the compile";
        return printed;
    }

private:
    std::string source_path_;
};
