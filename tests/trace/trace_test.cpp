// The traced compile's tables: the source lexed alone against a table of
// lexer cases, the code and patches gathered from the events against the
// compile's own listing and object file, the globals and locals against
// its symbols, and the grammar table against the parser's comments.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "driver/trace.h"
#include "frontend/grammar.h"
#include "icode/opcodes.h"
#include "tests/trace/recorder.h"
#include "tests/trace/records.h"

namespace compiler {
// Lives in the token's own namespace because GoogleTest finds PrintTo by argument-dependent
// lookup; a failed comparison then shows kind, text and line instead of raw bytes.
void PrintTo(const TraceToken& t, std::ostream* out) { *out << t.kind << " '" << t.text << "' " << t.line; }
}  // namespace compiler

namespace {

using compiler::opcode_name;
using compiler::opcode_size;
using compiler::operand_count;
using compiler::TraceToken;

struct LexCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made only of
    // letters, digits and underscores.
    const char* what;
    std::string source;
    std::vector<TraceToken> tokens;
    const char* error;  // nullptr for none
};


class LexAlone : public testing::TestWithParam<LexCase> {};

TEST_P(LexAlone, GivesTheTokens) {
    std::optional<std::string> error;
    std::vector<TraceToken> tokens = compiler::lex_alone(GetParam().source, error);
    // Compared in the error cases too: the tokens read before the error must still be there, with
    // no end token (kind 13) after them.
    EXPECT_EQ(tokens, GetParam().tokens);
    if (GetParam().error == nullptr) EXPECT_FALSE(error.has_value());
    else EXPECT_EQ(error.value_or("(none)"), GetParam().error);
}

// The operator case depends on the longest match winning: "||=!<>" splits into "||", "=", "!", "<"
// and ">", since neither "=!" nor "<>" is a pair. An unknown character becomes a token of kind 15
// that ends the list without an error, whereas the empty string and the name of 256 characters set
// the error text and add no token.
INSTANTIATE_TEST_SUITE_P(Cases, LexAlone, testing::Values(
    LexCase{"Assignment", "x1 = 42;", {{10, "x1", 1}, {54, "=", 1}, {11, "42", 1}, {67, ";", 1}, {13, "", 1}}, nullptr},
    LexCase{"KeywordsAndLongerNames", "ifx if(else", {{10, "ifx", 1}, {74, "if", 1}, {68, "(", 1}, {75, "else", 1}, {13, "", 1}}, nullptr},
    LexCase{"PairedOperators", "==!=<=>=&&||=!<>&|",
            {{55, "==", 1}, {61, "!=", 1}, {63, "<=", 1}, {65, ">=", 1}, {57, "&&", 1}, {59, "||", 1},
             {54, "=", 1}, {60, "!", 1}, {62, "<", 1}, {64, ">", 1}, {56, "&", 1}, {58, "|", 1}, {13, "", 1}}, nullptr},
    LexCase{"AStringOverTwoLines", "\"two\nlines\" x", {{12, "two\nlines", 2}, {10, "x", 2}, {13, "", 2}}, nullptr},
    LexCase{"CommentsAndLineEnds", "a // b\r\n\r\nc", {{10, "a", 1}, {10, "c", 3}, {13, "", 3}}, nullptr},
    LexCase{"AnUnknownCharacterEndsThem", "a # b", {{10, "a", 1}, {15, "#", 1}}, nullptr},
    LexCase{"AnEmptyStringIsAnError", "a \"\" b", {{10, "a", 1}}, "lex error token length = 0\n"},
    LexCase{"ATooLongNameIsAnError", std::string(256, 'n'), {}, "error token too long > 256 char\n"}),
    [](const testing::TestParamInfo<LexCase>& info) { return std::string(info.param.what); });

// The code as the events build it: each instruction written where it was
// emitted, each patch applied.
class CodeImage : public base::CompileObserver {
public:
    std::string bytes = std::string(1, '\0');  // position 0 unused
    // Position and new value of each patch, in the order of the events, to be matched index by
    // index with the trace's own list.
    std::vector<std::pair<int, int>> patches;

    void emit(int position, int op, const int* operands, int count, int) override {
        // resize cuts as well as grows: an instruction emitted at an earlier position drops
        // everything from there on, and a gap before a later one is filled with zeros.
        bytes.resize(static_cast<std::size_t>(position));
        bytes.push_back(static_cast<char>(op));
        // Operands take two bytes each after the one-byte opcode, so for an instruction at 10 they
        // start at 11 and 13.
        for (int i = 0; i < count; ++i) put(position + 1 + 2 * i, operands[i]);
    }
    void patch(int position, int, int value, base::PatchReason) override {
        // The position of a patch is that of the operand's first byte, not of the opcode, so the
        // two bytes are overwritten in place and the length stays the same.
        put(position, value);
        patches.emplace_back(position, value);
    }

private:
    // Stores the low 16 bits, high byte first: 300 becomes 1, 44 and -1 becomes 255, 255.
    void put(int p, int v) {
        if (bytes.size() < static_cast<std::size_t>(p) + 2) bytes.resize(static_cast<std::size_t>(p) + 2);
        bytes[static_cast<std::size_t>(p)] = static_cast<char>((v >> 8) & 0xFF);
        bytes[static_cast<std::size_t>(p) + 1] = static_cast<char>(v & 0xFF);
    }
};

// Decodes from position 1, stepping by each opcode's size, so the code must consist of whole
// instructions. Each entry begins with a newline and ends with a space, as the listing is compared
// byte for byte.
std::string listing_of(const std::string& code) {
    std::string text;
    char line[64];
    for (std::size_t q = 1; q < code.size(); q += static_cast<std::size_t>(opcode_size(static_cast<std::uint8_t>(code[q])))) {
        auto op = static_cast<std::uint8_t>(code[q]);
        // Inverse of put for values from 0 to 65535: 1, 44 gives 1 * 256 + 44 = 300. The casts
        // matter where char is signed, since a byte of 200 would otherwise count as -56.
        auto operand = [&](std::size_t p) { return static_cast<std::uint8_t>(code[p]) * 256 + static_cast<std::uint8_t>(code[p + 1]); };
        int n = operand_count(op);
        if (n == 0) std::snprintf(line, sizeof line, "\n%5zu %s ", q, opcode_name(op));
        else if (n == 1) std::snprintf(line, sizeof line, "\n%5zu %s %d ", q, opcode_name(op), operand(q + 1));
        else std::snprintf(line, sizeof line, "\n%5zu %s %d %d ", q, opcode_name(op), operand(q + 1), operand(q + 3));
        text += line;
    }
    return text;
}

// Binary mode keeps line ends as they are in the file. A path that cannot be opened gives an empty
// string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FromTheEvents : public testing::TestWithParam<std::string> {};

TEST_P(FromTheEvents, EqualTheCompile) {
    std::string source = read_file(std::string(SOURCE_DIR) + "/examples/" + GetParam());
    CodeImage image;
    compiler::Result direct = compiler::compile_source(source, "prog.c", &image);
    compiler::Trace trace = compiler::trace_source(source, "prog.c");
    ASSERT_EQ(direct.status, 0);
    // The same result, watched or not.
    compiler::Result plain = compiler::compile_source(source, "prog.c");
    EXPECT_EQ(trace.result.stdout_text, plain.stdout_text);
    EXPECT_EQ(trace.result.t3.bytes, plain.t3.bytes);
    EXPECT_EQ(trace.result.out.bytes, plain.out.bytes);
    EXPECT_EQ(trace.result.lst.bytes, plain.lst.bytes);
    // The records tell every event an observer sees, as it sees it.
    trace_test::Recorder watcher;
    // Run for its events alone. The recorder keeps byte ranges for the translations, so all()
    // below needs the assembly text to cut their lines from.
    compiler::compile_source(source, "prog.c", &watcher);
    EXPECT_EQ(trace_test::RecordReader(trace).lines(), watcher.all(plain.t3.bytes));
    // Code and patches: the object file's code and the listing.
    EXPECT_EQ(plain.out.bytes.substr(16), image.bytes.substr(1));
    EXPECT_EQ(plain.lst.bytes, listing_of(image.bytes));
    // Fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(trace.patches.size(), image.patches.size());
    for (std::size_t i = 0; i < image.patches.size(); ++i) {
        EXPECT_EQ(trace.patches[i].position, image.patches[i].first);
        EXPECT_EQ(trace.patches[i].value, image.patches[i].second);
    }
    // q walks the bytes and k counts the instructions, so the k-th entry of the trace must
    // describe the instruction that starts at q.
    std::size_t k = 0;
    for (std::size_t q = 1; q < image.bytes.size(); q += static_cast<std::size_t>(opcode_size(static_cast<std::uint8_t>(image.bytes[q]))), ++k) {
        ASSERT_LT(k, trace.code.size());
        EXPECT_EQ(trace.code[k].position, static_cast<int>(q));
        EXPECT_EQ(trace.code[k].op, static_cast<std::uint8_t>(image.bytes[q]));
        EXPECT_EQ(trace.code[k].line, plain.line_of_position[q]);
        // An index of -1 is valid and means that no token had been read yet. The size is cast to
        // int because comparing -1 with an unsigned size would turn it into a huge number.
        EXPECT_LT(trace.code[k].token, static_cast<int>(trace.tokens.size()));
    }
    // The loop stops at an instruction the trace lacks; this catches entries the trace has beyond
    // the last instruction.
    EXPECT_EQ(k, trace.code.size());
    // Globals: the variables and the functions of the result, in table order.
    std::size_t variables = 0, functions = 0;
    // The table mixes functions (kind 3) and variables, while the result keeps them in two lists.
    // Each counter advances through its own list, so order is checked within each sort but not
    // between them.
    for (const compiler::TraceSymbol& s : trace.globals) {
        if (s.kind == 3) {
            ASSERT_LT(functions, plain.functions.size());
            const compiler::Function& f = plain.functions[functions++];
            EXPECT_EQ(s.name, f.name);
            EXPECT_EQ(s.addr, f.position);
            EXPECT_EQ(s.count, f.parameters);
        } else {
            ASSERT_LT(variables, plain.globals.size());
            const compiler::Variable& v = plain.globals[variables++];
            EXPECT_EQ(s.name, v.name);
            EXPECT_EQ(s.addr, v.offset);
            EXPECT_EQ(s.count, v.size);
            // Arrays are kind 1 and plain variables kind 2, so any other kind that reaches this
            // branch fails here.
            EXPECT_EQ(s.kind, v.is_array ? 1 : 2);
        }
    }
    EXPECT_EQ(variables, plain.globals.size());
    EXPECT_EQ(functions, plain.functions.size());
    // Each definition's locals: frame index k is offset size - k + 1.
    for (const compiler::TraceFunction& d : trace.functions) {
        for (const compiler::Function& f : plain.functions) {
            if (f.name != d.name) continue;
            ASSERT_EQ(d.locals.size(), f.locals.size()) << d.name;
            for (std::size_t i = 0; i < d.locals.size(); ++i) {
                EXPECT_EQ(d.locals[i].name, f.locals[i].name);
                // addr is the frame index k: with three locals, k = 1 gives offset 3 - 1 + 1 = 3,
                // and k = 3 gives offset 1.
                EXPECT_EQ(static_cast<int>(d.locals.size()) - d.locals[i].addr + 1, f.locals[i].offset);
            }
        }
    }
}

// The names are cut at the dot, which a test name may not contain: "bubble.c" runs as "bubble".
INSTANTIATE_TEST_SUITE_P(Examples, FromTheEvents,
    testing::Values("bubble.c", "calls.c", "factorial.c", "fibonacci.c", "hello.c", "logic.c", "primes.c", "swap.c"),
    [](const testing::TestParamInfo<std::string>& info) { return info.param.substr(0, info.param.find('.')); });

// The code's token indexes point at the token read last, in the tokens
// the lexer gives alone: the assignment's Lit after "1", its Set after ";".
TEST(Trace, CodeNamesTheTokenReadLast) {
    // The tokens count from 0: main, (, ), {, a, =, 1, ;, } and the end, which is index 9.
    compiler::Trace trace = compiler::trace_source("main() { a = 1; }", "prog.c");
    ASSERT_EQ(trace.code.size(), 7u);
    std::vector<int> tokens;
    for (const auto& c : trace.code) tokens.push_back(c.token);
    // Call, Stop before any token; Func after ")"; Lval after "="; Lit
    // after "1"; Set after ";"; Ret0 after the end.
    EXPECT_EQ(tokens, (std::vector<int>{-1, -1, 2, 5, 6, 7, 9}));
    EXPECT_EQ(trace.tokens[9].kind, 13);
    // The assigned name a is not among the globals, though it is never declared; it appears below
    // as a local of main. The address 5 is where main's Func stands, after Call and Stop in
    // positions 1 to 4.
    EXPECT_TRUE(trace.globals.size() == 1 && trace.globals[0].name == "main" && trace.globals[0].addr == 5);
    ASSERT_EQ(trace.functions.size(), 1u);
    EXPECT_EQ(trace.functions[0].locals.size(), 1u);
    EXPECT_EQ(trace.functions[0].locals[0].name, "a");
}

// Every parse procedure has its rule as the comment line just above it,
// and the table holds exactly those rules.
TEST(Grammar, TheTableIsTheProceduresComments) {
    std::vector<std::pair<std::string, std::string>> found;
    // Matches definitions that start in the first column with one of these three return types; the
    // group captures the bare name, such as parse_x from "void Parser::parse_x(". A procedure
    // returning another type would need its type added here.
    std::regex definition(R"(^(?:bool|void|int) Parser::(parse_\w+)\()");
    for (const char* file : {"parse_program.cpp", "parse_statement.cpp", "parse_expression.cpp"}) {
        std::istringstream text(read_file(std::string(SOURCE_DIR) + "/frontend/" + file));
        std::string previous, line;
        while (std::getline(text, line)) {
            std::smatch m;
            if (std::regex_search(line, m, definition)) {
                // Fatal, since substr(3) below relies on the "// " being there. One line is looked
                // at, so a rule must fit on the line directly above, with no blank line between.
                ASSERT_EQ(previous.rfind("// ", 0), 0u) << m[1] << " has no comment above it";
                found.emplace_back(m[1], previous.substr(3));
            }
            // Updated after the check, so that previous still holds the line above when a
            // definition is found.
            previous = line;
        }
    }
    // Together with the search below this makes the match exact: with equal counts and every
    // distinct procedure found in the table, no entry is left over.
    ASSERT_EQ(found.size(), compiler::grammar_rules.size());
    for (const auto& [procedure, rule] : found) {
        bool listed = false;
        for (const compiler::GrammarRule& r : compiler::grammar_rules)
            if (procedure == r.procedure) {
                listed = true;
                EXPECT_EQ(rule, r.rule) << procedure;
            }
        EXPECT_TRUE(listed) << procedure;
    }
}

}  // namespace
