// The icode machine in-process: object files assembled here from opcodes,
// checked for the frame layout the compiled code uses, the result rule of
// Call, the stack discipline, the loader's refusals and the run errors.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icode/opcodes.h"
#include "machines/icode_machine.h"

namespace machines {
namespace {

using compiler::Opcode;
using enum compiler::Opcode;

// Appends instructions; positions count from 1 as in the object file.
struct Code {
    std::vector<std::uint8_t> bytes;
    int top() const { return static_cast<int>(bytes.size()) + 1; }
    Code& op(Opcode o) {
        bytes.push_back(o);
        return *this;
    }
    Code& op(Opcode o, int v) {
        bytes.push_back(o);
        word(v);
        return *this;
    }
    Code& op(Opcode o, int v, int w) {
        bytes.push_back(o);
        word(v);
        word(w);
        return *this;
    }
    void word(int v) {
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    std::vector<std::uint8_t> object(int data_top = 1) const {
        Code header;
        for (int w : {base::object_magic, base::object_version, top(), data_top, 0, 0, 0, 0}) header.word(w);
        std::vector<std::uint8_t> file = header.bytes;
        file.insert(file.end(), bytes.begin(), bytes.end());
        return file;
    }
};

RunResult run(const std::vector<std::uint8_t>& object, std::uint64_t steps = DEFAULT_STEP_LIMIT) {
    RunOptions options;
    options.step_limit = steps;
    return run_icode_bytes(object, "t.out", options);
}

// The start-up code, then `main` at position 5.
Code startup() {
    Code c;
    c.op(Call, 5).op(Stop);
    return c;
}

TEST(Frames, ArgumentsAboveTheCallersBpLocalsBelowTheCalleesAndTheReturnPositionAtBp) {
    Code c = startup();
    // main() { f(10, 20); }  where f(a, b) has one more local
    c.op(Func, 0, 0).op(Lit, 10).op(Lit, 20).op(Call, 20).op(Ret0);
    ASSERT_EQ(c.top(), 20);
    // f: print &a, &b, &local, a, b, then the word at main's bp
    c.op(Func, 2, 1);
    for (int offset : {3, 2, 1}) c.op(Lval, offset).op(Print).op(Lit, 32).op(Printch);
    c.op(Rval, 3).op(Print).op(Rval, 2).op(Print).op(Lit, 32).op(Printch);
    c.op(Lit, 3001).op(Fetch).op(Print).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.error, "");
    // main's bp is 3000 + 0 + 1 and holds its return position 4, since main
    // calls; f's bp is 3001 + 3 + 1, its parameters are main's bp + 1 and + 2
    EXPECT_EQ(r.output, "3002 3003 3004 1020 4");
    EXPECT_EQ(r.stats.calls, 2u);
    EXPECT_EQ(r.stats.stores, 3u);  // two arguments and main's return position
}

TEST(Frames, GlobalsLiveAtTheGlobalBasePlusTheirDataAddress) {
    Code c = startup();
    // main() { g = 7; a[2] = g; print(&g, a[2], *(2000 + 4)); }  with g at 1, a at 2
    c.op(Func, 0, 0).op(Lvalg, 1).op(Lit, 7).op(Set);
    c.op(Lvalg, 2).op(Lit, 2).op(Index).op(Rvalg, 1).op(Set);
    c.op(Lvalg, 1).op(Print).op(Lvalg, 2).op(Lit, 2).op(Index).op(Fetch).op(Print);
    c.op(Lit, 2004).op(Fetch).op(Print).op(Ret0);
    RunResult r = run(c.object(5));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "200177");
}

TEST(Results, ACallPushesAResultOnlyWhenTheCalleesLastReturnIsRet1) {
    Code c = startup();
    // main: print(one()); early(); print(nine()); print(late());
    // one() { return 1; }  early() { if (0) return 5; }  nine() { return 9; }
    // late() { if (1) return; return 2; }: retq 1, but it leaves through Ret0
    const int one = 30, early = 39, nine = 55, late = 64;
    c.op(Func, 0, 0).op(Call, one).op(Print).op(Call, early).op(Call, nine).op(Print);
    c.op(Call, late).op(Print).op(Lit, 33).op(Printch).op(Ret0);
    ASSERT_EQ(c.top(), one);
    c.op(Func, 0, 0).op(Lit, 1).op(Ret1);
    ASSERT_EQ(c.top(), early);
    c.op(Func, 0, 0).op(Lit, 0).op(Jz, 54).op(Lit, 5).op(Ret1).op(Ret0);
    ASSERT_EQ(c.top(), nine);
    c.op(Func, 0, 0).op(Lit, 9).op(Ret1);
    ASSERT_EQ(c.top(), late);
    c.op(Func, 0, 0).op(Lit, 1).op(Jz, 76).op(Ret0).op(Lit, 2).op(Ret1);
    RunResult r = run(c.object());
    EXPECT_EQ(r.error, "");
    // early pushes nothing (else the Print after nine would print its
    // value); late pushes 9, the value of the last Ret1 executed
    EXPECT_EQ(r.output, "199!");
}

TEST(Stack, AFunctionCannotPopWhatItsCallerPushed) {
    Code c = startup();
    c.op(Func, 0, 0).op(Lit, 7).op(Call, 17).op(Ret0);
    ASSERT_EQ(c.top(), 17);
    c.op(Func, 0, 0).op(Print).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.status, status_stack_empty);
    EXPECT_EQ(r.error, "t.out: position 22 (Print): pop from an empty stack");
}

TEST(Stack, SetDropsWhatCallsMadeAsStatementsLeft) {
    Code c = startup();
    // main() { one(); x = 1; x = none(); }: the compiler's operand stack is
    // empty at the second Set as well, so both find no address
    const int one = 28, none = 37;
    c.op(Func, 0, 1).op(Call, one).op(Lval, 1).op(Lit, 1).op(Set);
    c.op(Lval, 1).op(Call, none).op(Set).op(Ret0);
    ASSERT_EQ(c.top(), one);
    c.op(Func, 0, 0).op(Lit, 1).op(Ret1);
    ASSERT_EQ(c.top(), none);
    c.op(Func, 0, 0).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.status, status_stack_empty);
    EXPECT_EQ(r.error, "t.out: position 26 (Set): pop from an empty stack");
}

TEST(Stack, AReturnDropsWhatTheFunctionLeftAndKeepsTheCallersValues) {
    Code c = startup();
    // main: print(5 + two())  where two() { one(); return 2; }
    const int two = 19, one = 31;
    c.op(Func, 0, 0).op(Lit, 5).op(Call, two).op(Add).op(Print).op(Ret0);
    ASSERT_EQ(c.top(), two);
    c.op(Func, 0, 0).op(Call, one).op(Lit, 2).op(Ret1);
    ASSERT_EQ(c.top(), one);
    c.op(Func, 0, 0).op(Lit, 1).op(Ret1);
    RunResult r = run(c.object());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "7");
}

struct Expr {
    Code code;  // pushes one value
    const char* printed;
};

TEST(Operations, ComputeOnWrappingWords) {
    auto two = [](int a, int b, Opcode op) {
        Code c;
        c.op(Lit, a).op(Lit, b).op(op);
        return c;
    };
    auto neg = [](int a) {  // 0 - a
        Code c;
        c.op(Lit, 0).op(Lit, a).op(Sub);
        return c;
    };
    auto with = [](Code c, std::initializer_list<Opcode> ops) {
        for (Opcode o : ops) c.op(o);
        return c;
    };
    const Expr cases[] = {
        {two(7, 2, Div), "3"},
        {[&] { Code c = neg(7); c.op(Lit, 2).op(Div); return c; }(), "-3"},
        {two(65535, 1, Add), "65536"},  // operands read back unsigned
        {[&] { Code c = two(65535, 65535, Mul); c.op(Lit, 65535).op(Mul).op(Lit, 65535).op(Mul); return c; }(),
         "-262143"},  // (2^16 - 1)^4 wraps
        {two(12, 10, And), "8"},
        {two(12, 10, Or), "14"},
        {with(neg(1), {Not}), "0"},
        {[&] { Code c; c.op(Lit, 5).op(Not); return c; }(), "-6"},
        {[&] { Code c; c.op(Lit, 5).op(Minus); return c; }(), "-5"},
        {two(3, 5, Lt), "1"},
        {two(5, 5, Le), "1"},
        {two(5, 3, Eq), "0"},
        {two(5, 3, Ne), "1"},
        {two(3, 5, Ge), "0"},
        {two(5, 3, Gt), "1"},
    };
    for (const Expr& e : cases) {
        Code c = startup();
        c.op(Func, 0, 0);
        c.bytes.insert(c.bytes.end(), e.code.bytes.begin(), e.code.bytes.end());
        c.op(Print).op(Ret0);
        RunResult r = run(c.object());
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.output, e.printed);
    }
}

TEST(Operations, ComparisonsAreSignedAtTheEdges) {
    // INT_MIN built as 0 - 32768 * 65536, compared with 1
    Code c = startup();
    c.op(Func, 0, 0).op(Lit, 0).op(Lit, 32768).op(Lit, 65535).op(Lit, 1).op(Add).op(Mul).op(Sub);
    c.op(Lit, 1).op(Lt).op(Print).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1");
}

// The comparisons where a - b overflows: each answers for the words
// themselves. Each case pushes its two words six times and prints the
// result of Eq Ne Lt Le Gt Ge (the operand 1 as a Lit before the
// operator runs fused with it); the first case first prints its sum.
TEST(Operations, ComparisonsAreExactWhereTheDifferenceOverflows) {
    auto int_min = [](Code& c) { c.op(Lit, 0).op(Lit, 32768).op(Lit, 65535).op(Lit, 1).op(Add).op(Mul).op(Sub); };
    auto int_max = [&](Code& c) { int_min(c); c.op(Lit, 1).op(Sub); };
    auto minus_one = [](Code& c) { c.op(Lit, 0).op(Lit, 1).op(Sub); };
    auto one = [](Code& c) { c.op(Lit, 1); };
    auto int_max_plus_one = [&](Code& c) { int_max(c); c.op(Lit, 1).op(Add); };
    auto zero = [](Code& c) { c.op(Lit, 0); };
    struct Pair {
        std::function<void(Code&)> a, b;
        bool shows_a;         // prints a first
        const char* printed;  // then "eq ne lt le gt ge", 1 where it holds
    };
    const Pair pairs[] = {
        {int_max_plus_one, zero, true, "-2147483648 011100"},  // the sum wraps to INT_MIN
        {int_min, one, false, "011100"},
        {int_min, int_max, false, "011100"},
        {int_max, minus_one, false, "010011"},
        {int_max, int_min, false, "010011"},
    };
    for (const Pair& pair : pairs) {
        Code c = startup();
        c.op(Func, 0, 0);
        if (pair.shows_a) {
            pair.a(c);
            c.op(Print).op(Lit, 32).op(Printch);
        }
        for (Opcode op : {Eq, Ne, Lt, Le, Gt, Ge}) {
            pair.a(c);
            pair.b(c);
            c.op(op).op(Print);
        }
        c.op(Ret0);
        RunResult r = run(c.object());
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.output, pair.printed);
    }
}

TEST(Operations, PrintchWritesTheLowByteAndUndefDoesNothing) {
    Code c = startup();
    c.op(Func, 0, 0).op(Lit, 321).op(Printch).op(Undef).op(Lit, 13).op(Printch).op(Lit, 10).op(Printch).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "A\r\n");
}

struct Fault {
    Code code;
    int status;
    const char* error;
    const char* output;
};

TEST(Faults, StopTheRunWithTheirStatusAndPosition) {
    auto main_with = [](std::initializer_list<std::pair<Opcode, int>> body) {
        Code c = startup();
        c.op(Func, 0, 0);
        for (auto [o, v] : body) opcode_size(o) == 3 ? c.op(o, v) : c.op(o);
        return c.op(Ret0);
    };
    const Fault cases[] = {
        {[] { Code c; c.op(Lit, 1).op(Print).op(Call, 0).op(Stop); return c; }(), status_undefined,
         "t.out: position 5 (Call): call of a function that is never defined", "1"},
        {main_with({{Lit, 1}, {Lit, 0}, {Div, 0}}), status_division_by_zero,
         "t.out: position 16 (Div): division by zero", ""},
        {main_with({{Lit, 0}, {Lit, 1}, {Sub, 0}, {Fetch, 0}}), status_bad_address,
         "t.out: position 17 (Fetch): address -1 is outside memory (0 to 65535)", ""},
        {main_with({{Lit, 65535}, {Lit, 1}, {Add, 0}, {Lit, 3}, {Set, 0}}), status_bad_address,
         "t.out: position 20 (Set): address 65536 is outside memory (0 to 65535)", ""},
        {main_with({{Rvalg, 65535}}), status_bad_address,
         "t.out: position 10 (Rvalg): address 67535 is outside memory (0 to 65535)", ""},
        {main_with({{Lit, 1}, {Lit, 2}, {Add, 0}, {Add, 0}}), status_stack_empty,
         "t.out: position 17 (Add): pop from an empty stack", ""},
        {main_with({{Jmp, 11}}), status_bad_jump,
         "t.out: position 10 (Jmp): continues at position 11, where no instruction starts", ""},
        {main_with({{Call, 10}}), status_bad_jump, "t.out: position 10 (Call): position 10 holds no Func", ""},
        {[] { Code c; c.op(Lit, 1).op(Print); return c; }(), status_bad_jump,
         "t.out: position 4 (Print): the program runs past its last instruction without a stop", "1"},
        {Code{}, status_bad_jump, "t.out: position 1: the code is empty", ""},
        {[] { Code c; c.op(Jmp, 4).op(Func, 0, 0).op(Ret0); return c; }(), status_bad_jump,
         "t.out: position 9 (Ret0): return without a call", ""},
    };
    for (const Fault& f : cases) {
        RunResult r = run(f.code.object());
        EXPECT_EQ(r.status, f.status) << f.error;
        EXPECT_EQ(r.error, f.error);
        EXPECT_EQ(r.output, f.output) << f.error;
    }
}

TEST(Faults, TheFramesRunOutAtTheEndOfMemory) {
    // main() { main(); }: every frame is one word, the return position
    Code c = startup();
    c.op(Func, 0, 0).op(Call, 5).op(Ret0);
    RunResult r = run(c.object());
    EXPECT_EQ(r.status, status_bad_address);
    EXPECT_EQ(r.error, "t.out: position 5 (Func): address 65536 is outside memory (0 to 65535)");
    EXPECT_EQ(r.stats.calls, 65536u - 3000u);
}

TEST(StepLimit, CountsEveryExecutedInstruction) {
    Code c = startup();
    c.op(Func, 0, 0).op(Ret0);  // Call, Func, Ret0, Stop
    EXPECT_EQ(run(c.object(), 4).status, status_stopped);
    RunResult r = run(c.object(), 3);
    EXPECT_EQ(r.status, status_step_limit);
    EXPECT_EQ(r.error, "t.out: position 4 (Stop): step limit reached: 3 instructions executed without a stop");
    EXPECT_EQ(run(c.object(), 0).status, status_stopped);
}

TEST(Loader, RefusesAMalformedObjectFile) {
    Code good = startup();
    good.op(Func, 0, 0).op(Ret0);
    const std::vector<std::uint8_t> ok = good.object();
    struct Case {
        std::vector<std::uint8_t> file;
        const char* error;
    };
    auto with = [&](std::size_t at, std::uint8_t byte) {
        std::vector<std::uint8_t> f = ok;
        f[at] = byte;
        return f;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(ok.begin(), ok.begin() + static_cast<long>(n)); };
    std::vector<std::uint8_t> longer = ok;
    longer.push_back(Stop);
    const Case cases[] = {
        {cut(15), "t.out: 15 bytes are too few for an object file header (16 bytes)"},
        {with(1, 0xEE), "t.out: not an object file: it begins with 0x2DEE, not 0x2DEF"},
        {with(3, 2), "t.out: object file version 2, this machine runs version 1"},
        {with(5, 0), "t.out: code top 0 in the header (code positions start at 1)"},
        {with(13, 1), "t.out: reserved header word at offset 12 is 1, not 0"},
        {cut(ok.size() - 1), "t.out: the file ends after 9 code bytes, its header announces 10"},
        {longer, "t.out: 1 extra bytes after the 10 code bytes its header announces"},
        {with(15 + 4, 32), "t.out: position 4: byte 32 is no opcode"},
        {with(15 + 10, Func), "t.out: position 10: Func needs 5 bytes, the code ends before"},
        {with(15 + 4, Ret1), "t.out: position 4: Ret1 outside any function"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.file);
        EXPECT_EQ(r.status, status_bad_object) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_EQ(run(ok).status, status_stopped);
}

}  // namespace
}  // namespace machines
