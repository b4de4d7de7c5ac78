// The events of small compiles, worked out by hand from the lexer, parser,
// symbol table, resolution and code generator rules, compared one by one.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/api.h"
#include "driver/trace.h"
#include "tests/trace/recorder.h"
#include "tests/trace/records.h"

namespace {

using Lines = std::vector<std::string>;

void expect_lines(const Lines& actual, const Lines& expected) {
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        std::string a = i < actual.size() ? actual[i] : "(none)";
        std::string e = i < expected.size() ? expected[i] : "(none)";
        ASSERT_EQ(a, e) << "event " << i;
    }
}

struct Traced {
    compiler::Result result;
    trace_test::Recorder recorder;
    Lines records;  // the traced compile's records, read back
};

// The compile watched by the test's recorder, and traced: the trace's
// records must tell every event that the recorder saw, as it saw it.
std::unique_ptr<Traced> traced(const std::string& source) {
    auto t = std::make_unique<Traced>();
    t->result = compiler::compile_source(source, "prog.c", &t->recorder);
    t->records = trace_test::RecordReader(compiler::trace_source(source, "prog.c")).lines();
    expect_lines(t->records, t->recorder.all(t->result.t3.bytes));
    return t;
}

// Everything the front end reports for a global assignment: each token
// read, each procedure in and out, each symbol search and addition, each
// instruction and patch, then the resolution of the start-up Call.
TEST(Events, AnAssignmentThroughTheFrontEnd) {
    auto t = traced("a;\nmain() {\n  a = 1;\n}\n");
    ASSERT_EQ(t->result.status, 0);
    expect_lines(t->recorder.only({"tok", ">", "<", "sym", "emit", "patch", "error"}), {
        "> parse_program",
        "sym find global 0 main 0 0 0", "sym add global 1 main 3 0 0",
        "emit 1 Call 1 @1", "emit 4 Stop @1",
        "tok 10 'a' 1 0 1",
        "> parse_declaration",
        "tok 67 ';' 1 1 1",
        "> parse_variable_declaration",
        "sym find global 0 a 0 0 0", "sym add global 2 a 2 1 1",
        "> parse_variable_list_tail",
        "tok 10 'main' 2 3 4",
        "< parse_variable_list_tail",
        "< parse_variable_declaration",
        "< parse_declaration",
        "> parse_declaration",
        "tok 68 '(' 2 7 1",
        "> parse_function_definition",
        "tok 69 ')' 2 8 1",
        "> parse_parameters", "< parse_parameters",
        "sym find global 1 main 3 0 0",
        "emit 5 Func 0 0 @2",
        "tok 72 '{' 2 10 1",
        "> parse_block",
        "tok 10 'a' 3 14 1",
        "> parse_statement_list",
        "> parse_statement",
        "tok 54 '=' 3 16 1",
        "> parse_assignment_or_call",
        "sym find local 0 a 0 0 0", "sym find global 2 a 2 1 1",
        "emit 10 Lvalg 1 @3",
        "tok 11 '1' 3 18 1",
        "> parse_assigned_value",
        "> parse_expression",
        "> parse_operand",
        "> parse_primary",
        "emit 13 Lit 1 @3",
        "tok 67 ';' 3 19 1",
        "< parse_primary",
        "< parse_operand",
        "< parse_expression",
        "emit 16 Set @3",
        "tok 73 '}' 4 21 1",
        "< parse_assigned_value",
        "< parse_assignment_or_call",
        "< parse_statement",
        "> parse_statement", "< parse_statement",
        "< parse_statement_list",
        "tok 13 '' 5 23 0",
        "< parse_block",
        "patch 8 0 -> 0 frame",
        "emit 17 Ret0 @5",
        "< parse_function_definition",
        "< parse_declaration",
        "> parse_declaration", "< parse_declaration",
        "< parse_program",
        "patch 2 1 -> 5 function",
    });
}

// The code generator on the same program: its three passes, the operand
// stack and register counter around each instruction, and the lines each
// writes (none while the analysis pass is muted).
TEST(Events, AnAssignmentThroughTheCodeGenerator) {
    auto t = traced("a;\nmain() {\n  a = 1;\n}\n");
    ASSERT_EQ(t->result.status, 0);
    expect_lines(t->recorder.only({"pass"}), {"pass facts", "pass analysis", "pass writing"});
    Lines analysis = {
        "tr 1 Call [] 0 -> [] 0",
        "tr 4 Stop [] 0 -> [] 0",
        "tr 5 Func [] 0 -> [] 0",
        "tr 10 Lvalg [] 0 -> [Lvalg1] 0",
        "tr 13 Lit [Lvalg1] 0 -> [Lvalg1 Lit1] 0",
        "tr 16 Set [Lvalg1 Lit1] 0 -> [] 0",
        "tr 17 Ret0 [] 0 -> [] 0",
    };
    Lines writing = {
        "tr 1 Call [] 0 -> [] 0", "  |    ;; ---- Call 5 ", "  |    jal  rads label_5",
        "tr 4 Stop [] 0 -> [] 0", "  |    ;; ---- Stop ", "  |    trap  stop rz",
        "tr 5 Func [] 0 -> [] 0", "  |    ;; ---- Func 0 0 ", "  | :label_5 ", "  |    add  bp bp #1",
        "  |    ;; ---- save regs", "  |    st   @1 sp r1", "  |    add  sp sp #1",
        "tr 10 Lvalg [] 0 -> [Lvalg1] 0", "  |    ;; ---- Lvalg 1 ",
        "tr 13 Lit [Lvalg1] 0 -> [Lvalg1 Lit1] 0", "  |    ;; ---- Lit 1 ",
        "tr 16 Set [Lvalg1 Lit1] 0 -> [] 0", "  |    ;; ---- Set ", "  |    ;; ---- 3:   a = 1;",
        "  |    ld   r1 #1", "  |    st   @2001 rz r1",
        "tr 17 Ret0 [] 0 -> [] 0", "  |    ;; ---- Ret0 ", "  |    sub  bp bp #1", "  |    ;; ---- restore regs",
        "  |    ld   r1 @0 sp", "  |    sub  sp sp #1", "  |    jr   rads",
    };
    Lines expected = analysis;
    expected.insert(expected.end(), writing.begin(), writing.end());
    expect_lines(t->recorder.lines(t->result.t3.bytes), expected);
    // The trace's records of the analysis pass, the entries as the page
    // shows them: Lvalg 1 the address of global word 1, 2001; Lit 1 the
    // constant 1.
    auto from = std::find(t->records.begin(), t->records.end(), "pass analysis");
    auto to = std::find(from, t->records.end(), "pass writing");
    ASSERT_NE(to, t->records.end());
    expect_lines(Lines(from + 1, to), {
        "tr 1 Call [] 0 -> [] 0",
        "tr 4 Stop [] 0 -> [] 0",
        "tr 5 Func [] 0 -> [] 0",
        "tr 10 Lvalg [] 0 -> [2001] 0",
        "tr 13 Lit [2001] 0 -> [2001 1] 0",
        "tr 16 Set [2001 1] 0 -> [] 0",
        "tr 17 Ret0 [] 0 -> [] 0",
    });
}

struct CodeCase {
    const char* what;
    const char* source;
    Lines events;  // symbols, instructions and patches
};

class CodeEvents : public testing::TestWithParam<CodeCase> {};

TEST_P(CodeEvents, InOrder) {
    auto t = traced(GetParam().source);
    EXPECT_EQ(t->result.status, 0) << t->result.stdout_text;
    expect_lines(t->recorder.only({"sym", "emit", "patch"}), GetParam().events);
}

const Lines kStartup = {"sym find global 0 main 0 0 0", "sym add global 1 main 3 0 0", "emit 1 Call 1 @1", "emit 4 Stop @1"};

Lines with_startup(Lines rest) {
    Lines all = kStartup;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeEvents, testing::Values(
    // The Jz is patched past the Jmp, the Jmp to the end of the else. The
    // Ret0 takes the line of the blank skipped last: the line end after "}".
    CodeCase{"IfWithElse", "main() {\nif (1) print(2); else print(3);\n}\n", with_startup({
        "sym find global 1 main 3 0 0", "emit 5 Func 0 0 @1",
        "emit 10 Lit 1 @2", "emit 13 Jz 0 @2",
        "emit 16 Lit 2 @2", "emit 19 Print @2",
        "emit 20 Jmp 0 @2",
        "emit 23 Lit 3 @2", "emit 26 Print @2",
        "patch 14 0 -> 23 jump", "patch 21 0 -> 27 jump",
        "patch 8 0 -> 0 frame",
        "emit 27 Ret0 @4",
        "patch 2 1 -> 5 function"})},
    // The loop jumps back to its condition; the Jz is patched past the Jmp.
    CodeCase{"While", "main() { while (0) ; }", with_startup({
        "sym find global 1 main 3 0 0", "emit 5 Func 0 0 @1",
        "emit 10 Lit 0 @1", "emit 13 Jz 0 @1",
        "emit 16 Jmp 10 @1",
        "patch 14 0 -> 19 jump",
        "patch 8 0 -> 0 frame",
        "emit 19 Ret0 @1",
        "patch 2 1 -> 5 function"})},
    // The callee is added at its call with its number of arguments; its
    // definition finds it; resolution turns callee numbers into positions
    // and the parameter's frame index 1 into its offset 1.
    CodeCase{"CallOfAFunctionDefinedLater", "main() { f(7); }\nf(x) { return x; }\n", with_startup({
        "sym find global 1 main 3 0 0", "emit 5 Func 0 0 @1",
        "emit 10 Lit 7 @1",
        "sym find global 0 f 0 0 0", "sym add global 2 f 3 0 1",
        "emit 13 Call 2 @1",
        "patch 8 0 -> 0 frame",
        "emit 16 Ret0 @2",
        "sym find local 0 x 0 0 0", "sym add local 501 x 4 1 0",
        "sym find global 2 f 3 0 1",
        "emit 17 Func 1 0 @2",
        "sym find local 501 x 4 1 0",
        "emit 22 Rval 1 @2",
        "emit 25 Ret1 @2",
        "patch 20 0 -> 0 frame",
        "patch 2 1 -> 5 function",
        "patch 14 2 -> 17 function",
        "patch 23 1 -> 1 local"})},
    // An array takes 3 data words from address 1; an element's address is
    // the array's address plus the index.
    CodeCase{"Array", "a[3];\nmain() { a[2] = 5; }", with_startup({
        "sym find global 0 a 0 0 0", "sym add global 2 a 1 1 3",
        "sym find global 1 main 3 0 0", "emit 5 Func 0 0 @2",
        "sym find global 2 a 1 1 3",
        "emit 10 Lvalg 1 @2", "emit 13 Lit 2 @2", "emit 16 Index @2",
        "emit 17 Lit 5 @2", "emit 20 Set @2",
        "patch 8 0 -> 0 frame",
        "emit 21 Ret0 @2",
        "patch 2 1 -> 5 function"})},
    // Each character a Lit and a Printch; backslash n two of them, 13 and 10.
    CodeCase{"StringPrint", "main() { print(\"hi\\n\"); }", with_startup({
        "sym find global 1 main 3 0 0", "emit 5 Func 0 0 @1",
        "emit 10 Lit 104 @1", "emit 13 Printch @1",
        "emit 14 Lit 105 @1", "emit 17 Printch @1",
        "emit 18 Lit 13 @1", "emit 21 Printch @1",
        "emit 22 Lit 10 @1", "emit 25 Printch @1",
        "patch 8 0 -> 0 frame",
        "emit 26 Ret0 @1",
        "patch 2 1 -> 5 function"})}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.what); });

struct ErrorCase {
    const char* what;
    const char* source;
    Lines last;  // the last events: the error ends them
};

class ErrorEvents : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorEvents, EndTheList) {
    auto t = traced(GetParam().source);
    EXPECT_EQ(t->result.status, -1);
    const Lines& all = t->recorder.events;
    const Lines& last = GetParam().last;
    ASSERT_GE(all.size(), last.size());
    expect_lines(Lines(all.end() - static_cast<long>(last.size()), all.end()), last);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorEvents, testing::Values(
    // A required construct absent: "syntax", near the last text the lexer copied.
    ErrorCase{"Syntax", "main() { a = ; }",
              {"tok 67 ';' 1 13 1", "> parse_assigned_value", "> parse_expression", "< parse_expression",
               "error 'line 1 near 'a' : syntax\n' 1"}},
    // A statement that cannot begin ends the list, then the block misses its "}".
    ErrorCase{"MissingBrace", "main() { 5; }",
              {"> parse_statement", "< parse_statement", "< parse_statement_list",
               "error 'line 1 near '5' : missing tkRBRACE\n' 1"}},
    // A missing token, named by the parser.
    ErrorCase{"MissingToken", "main() { a = 1 }",
              {"tok 73 '}' 1 15 1", "< parse_primary", "< parse_operand", "< parse_expression",
               "error 'line 1 near '1' : missing tkSEMICOLON\n' 1"}},
    // A symbol table refusal.
    ErrorCase{"SymbolTable", "a; a;", {"sym find global 2 a 2 1 1", "error 'line 1 near 'a' : redefine global name\n' 1"}},
    // A lexer error stands alone, without a line.
    ErrorCase{"Lexer", "main() { print(\"\"); }", {"tok 68 '(' 1 14 1", "error 'lex error token length = 0\n' 0"}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.what); });

// A text over the limit is refused before any token.
TEST(Events, ATooLongSourceIsOneError) {
    auto t = traced(std::string(10001, ' '));
    expect_lines(t->recorder.events, {"error 'source too long > 10000 bytes : prog.c\n' 0"});
}

}  // namespace
