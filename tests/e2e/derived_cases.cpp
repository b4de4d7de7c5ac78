// The derived expectations of derived_cases.h. Each case lists its icode as
// the parser must emit it (an Icode builder counts the positions from 1, as
// the code buffer does); the object file and the listing follow from that list
// by their layout rules, and the assembly text is written from the code
// generator's templates, the repeated part by a loop.
//
// Layout rules used here:
//   object file  eight 16-bit words, high byte first (magic 0x2DEF, version 1,
//                code top, data top, four zero words), then the code bytes;
//   listing      per instruction "\n%5d %s " with position and name, then
//                "%d " per operand;
//   assembly     the 12 header lines, then per instruction its comment
//                "   ;; ---- Name operands ", the source-line comment of Set,
//                Jz and Ret1, ":label_P " where a jump or call names it, and
//                its code; finally an empty line and ".e ".
#include "derived_cases.h"

#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

namespace {

struct Instruction {
    int opcode;
    const char* name;
    std::vector<int> operands;  // 0, 1 or 2 of them
};

// Icode in code order, with the positions the code buffer gives it.
class Icode {
public:
    // Appends an instruction and returns its position.
    int add(int opcode, const char* name, std::vector<int> operands = {}) {
        int position = top_;
        top_ += 1 + 2 * static_cast<int>(operands.size());
        code_.push_back({opcode, name, std::move(operands)});
        return position;
    }
    // Sets the first operand of the instruction at position (a jump emitted
    // before its target was known).
    void patch(int position, int operand) {
        int at = 1;
        for (Instruction& i : code_) {
            if (at == position) i.operands.at(0) = operand;
            at += 1 + 2 * static_cast<int>(i.operands.size());
        }
    }

    std::string object_file(int data_top) const {
        std::string bytes;
        for (int word : {0x2DEF, 1, top_, data_top, 0, 0, 0, 0}) put_word(bytes, word);
        for (const Instruction& i : code_) {
            bytes += static_cast<char>(i.opcode);
            for (int operand : i.operands) put_word(bytes, operand);
        }
        return bytes;
    }

    std::string listing() const {
        std::string text;
        int position = 1;
        for (const Instruction& i : code_) {
            char head[32];
            std::snprintf(head, sizeof head, "\n%5d %s ", position, i.name);
            text += head;
            for (int operand : i.operands) text += std::to_string(operand) + " ";
            position += 1 + 2 * static_cast<int>(i.operands.size());
        }
        return text;
    }

private:
    static void put_word(std::string& bytes, int word) {
        bytes += static_cast<char>((word >> 8) & 0xFF);
        bytes += static_cast<char>(word & 0xFF);
    }

    std::vector<Instruction> code_;
    int top_ = 1;
};

// The opcodes these cases use, with their names.
enum Opcode {
    Lit = 0, Lval = 1, Rval = 3, Set = 6, Jmp = 8, Jz = 9, Call = 10, Func = 11, Ret0 = 13, Stop = 15,
    Sub = 17, Printch = 31,
};

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The assembly header: register and trap names, then the loads of the two
// stack pointers.
const std::string t3_header =
    ".s\n rz 0\n retv 28\n bp 29\n rads 30\n sp 31\n print 1\n printch 2\n.a 0\n.c \n"
    "   ld sp #1000 ;; initialise sp\n   ld bp #3000 ;; initialise bp\n";
const std::string t3_trailer = "\n.e \n";

// The instruction comment, e.g. "   ;; ---- Func 0 0 \n".
std::string comment(const std::string& name_and_operands) { return "   ;; ---- " + name_and_operands + " \n"; }
std::string label(int position) { return ":label_" + std::to_string(position) + " \n"; }

// 499 functions `f(){}` and no main: the start-up Call names position 0, and
// every function is Func 0 0 and Ret0 (6 bytes from position 5 on). No call
// names a function, so no label line is written; each function saves no
// register and calls nothing.
DerivedCase functions_499() {
    const int count = 499;
    Icode code;
    code.add(Call, "Call", {0});
    code.add(Stop, "Stop");
    std::string functions_t3;
    for (int i = 0; i < count; ++i) {
        code.add(Func, "Func", {0, 0});
        code.add(Ret0, "Ret0");
        functions_t3 += comment("Func 0 0") + "   add  bp bp #1\n   ;; ---- save regs\n" + comment("Ret0") +
                        "   sub  bp bp #1\n   ;; ---- restore regs\n   jr   rads\n";
    }
    std::string t3 = t3_header + comment("Call 0") + "   jal  rads label_0\n" + comment("Stop") +
                     "   trap  stop rz\n" + functions_t3 + t3_trailer;
    return {repeat("f(){}\n", count),
            {{"prog.out", {code.object_file(1), true}}, {"prog.lst", {code.listing(), false}}, {"prog.t3", {t3, false}}}};
}

// The assembly of the loop `while (x) x = x - 1;` on line 7 (the Rval of x
// at position loop is the target of the back jump, the Jz leaves to exit),
// written as the Jz and the Set translate it with the local x at offset 1.
std::string loop_t3(const std::string& line, int loop, int exit) {
    const std::string to_exit = std::to_string(exit), to_loop = std::to_string(loop);
    const std::string line_comment = "   ;; ---- 7: " + line + "\n";
    return comment("Rval 1") + label(loop) + comment("Jz " + to_exit) + line_comment +
           "   ld   r1 @-1 bp\n   or   rz r1 rz\n   jmp  eq label_" + to_exit + "\n" + comment("Lval 1") +
           comment("Rval 1") + comment("Lit 1") + comment("Sub") + "   ld   r1 @-1 bp\n   sub  r1 r1 #1\n" +
           comment("Set") + line_comment + "   st   @-1 bp r1\n" + comment("Jmp " + to_loop) +
           "   jmp always label_" + to_loop + "\n";
}

// The call of f at position call, the end of main (which calls, so it
// reloads rads, and restores r1), and f, which does nothing.
std::string call_and_ends_t3(int call, int f) {
    return comment("Call " + std::to_string(f)) + label(call) + "   jal  rads label_" + std::to_string(f) + "\n" +
           comment("Ret0") +
           "   ld   rads @0 bp\n   sub  bp bp #2\n   ;; ---- restore regs\n"
           "   ld   r1 @0 sp\n   sub  sp sp #1\n   jr   rads\n" +
           comment("Func 0 0") + label(f) + "   add  bp bp #1\n   ;; ---- save regs\n" + comment("Ret0") +
           "   sub  bp bp #1\n   ;; ---- restore regs\n   jr   rads\n";
}

// main prints five strings of 250 letters a (1250 times Lit 97, Printch, four
// bytes each from position 10 to 5009), then runs a loop on its local x and
// calls f past position 5000. main calls, so it saves rads; its one register
// r1 is saved and restored.
DerivedCase code_past_5000() {
    const int strings = 5, letters = 250;
    const std::string while_line = "  while (x) x = x - 1;";
    const std::string source = "main() {\n" + repeat("  print(\"" + std::string(letters, 'a') + "\");\n", strings) +
                               while_line + "\n  f();\n}\nf() {\n}\n";
    Icode code;
    code.add(Call, "Call", {5});
    code.add(Stop, "Stop");
    code.add(Func, "Func", {0, 1});
    std::string t3 = t3_header + comment("Call 5") + "   jal  rads label_5\n" + comment("Stop") +
                     "   trap  stop rz\n" + comment("Func 0 1") + label(5) +
                     "   add  bp bp #2\n   st   @0 bp rads\n   ;; ---- save regs\n   st   @1 sp r1\n   add  sp sp #1\n";
    for (int i = 0; i < strings * letters; ++i) {
        code.add(Lit, "Lit", {'a'});
        code.add(Printch, "Printch");
        t3 += comment("Lit 97") + comment("Printch") + "   ld   r1 #97\n   trap printch r1\n";
    }
    const int loop = code.add(Rval, "Rval", {1});
    const int jz = code.add(Jz, "Jz", {0});
    code.add(Lval, "Lval", {1});
    code.add(Rval, "Rval", {1});
    code.add(Lit, "Lit", {1});
    code.add(Sub, "Sub");
    code.add(Set, "Set");
    code.add(Jmp, "Jmp", {loop});
    const int call = code.add(Call, "Call", {0});
    code.add(Ret0, "Ret0");
    const int f = code.add(Func, "Func", {0, 0});
    code.add(Ret0, "Ret0");
    code.patch(jz, call);
    code.patch(call, f);
    t3 += loop_t3(while_line, loop, call) + call_and_ends_t3(call, f) + t3_trailer;
    return {source,
            {{"prog.out", {code.object_file(1), true}}, {"prog.lst", {code.listing(), false}}, {"prog.t3", {t3, false}}}};
}

// One print of five strings of 255 letters A: 1275 times Lit 65, Printch from
// position 10 to 5109, then Ret0 at 5110. The assembly text is not checked.
DerivedCase code_longer_than_5000() {
    const int strings = 5, letters = 255;
    std::string items;
    for (int i = 0; i < strings; ++i) items += (i ? ", \"" : "\"") + std::string(letters, 'A') + "\"";
    Icode code;
    code.add(Call, "Call", {5});
    code.add(Stop, "Stop");
    code.add(Func, "Func", {0, 0});
    for (int i = 0; i < strings * letters; ++i) {
        code.add(Lit, "Lit", {'A'});
        code.add(Printch, "Printch");
    }
    code.add(Ret0, "Ret0");
    return {"main() { print(" + items + "); }\n",
            {{"prog.out", {code.object_file(1), true}}, {"prog.lst", {code.listing(), false}}}};
}

struct Named {
    const char* name;
    DerivedCase (*build)();
};

const Named builders[] = {
    {"t3_functab_499", functions_499},
    {"t3_code_past_5000", code_past_5000},
    {"code_longer_than_5000_bytes", code_longer_than_5000},
};

}  // namespace

const DerivedCase* derived_case(const std::string& name) {
    static const std::map<std::string, DerivedCase> cases = [] {
        std::map<std::string, DerivedCase> built;
        for (const Named& n : builders) built[n.name] = n.build();
        return built;
    }();
    auto found = cases.find(name);
    return found == cases.end() ? nullptr : &found->second;
}

std::vector<std::string> derived_case_names() {
    std::vector<std::string> names;
    for (const Named& n : builders) names.push_back(n.name);
    return names;
}

}  // namespace e2e
