// Control flow, calls and frames. A function's frame lies above the
// caller's frame pointer B: parameters at B + 1 .. B + pv, locals after
// them, the return address at the new frame pointer B + pv + lv + 1. Each
// function saves and restores the registers 1 .. rmax that it uses.
#include "codegen/asm.h"
#include "codegen/operands.h"
#include "codegen/passes.h"
#include "codegen/translate.h"
#include "driver/output.h"

constexpr char kJumpAlways[] = "   jmp  always label_%d\n";
constexpr char kTest[] = "   or   rz r%d rz\n";
constexpr char kJumpIfZero[] = "   jmp  eq label_%d\n";
constexpr char kPrint[] = "   trap print r%d\n";
constexpr char kPrintch[] = "   trap printch r%d\n";
constexpr char kStoreArgument[] = "   st   @%d bp r%d\n";
constexpr char kCall[] = "   jal  rads label_%d\n";
constexpr char kTakeResult[] = "   or   r%d retv rz\n";
constexpr char kEnterFrame[] = "   add  bp bp #%d\n";
constexpr char kSaveReturn[] = "   st   @0 bp rads\n";
constexpr char kSaveRegs[] = "   ;; ---- save regs\n";
constexpr char kSaveRegister[] = "   st   @%d sp r%d\n";
constexpr char kPushSaves[] = "   add  sp sp #%d\n";
constexpr char kLoadReturn[] = "   ld   rads @0 bp\n";
constexpr char kLeaveFrame[] = "   sub  bp bp #%d\n";
constexpr char kRestoreRegs[] = "   ;; ---- restore regs\n";
constexpr char kRestoreRegister[] = "   ld   r%d @%d sp\n";
constexpr char kPopSaves[] = "   sub  sp sp #%d\n";
constexpr char kReturn[] = "   jr   rads\n";
constexpr char kSetResult[] = "   or   retv r%d rz\n";

// Pops an operand into a register, hands it to `use`, then gives the
// register back unless it is rz.
template <typename Use>
static void consume_operand(Use use) {
    int x = load_operand(pop_operand());
    use(x);
    if (x != 0) free_register();
}

void translate_jz(int target) {
    int x = load_operand(pop_operand());
    if (x == 0) {
        put<kJumpAlways>(target);
        return;
    }
    put<kTest>(x);
    put<kJumpIfZero>(target);
    free_register();
}

void translate_print(int op) {
    consume_operand([op](int x) {
        if (op == Print) put<kPrint>(x);
        else put<kPrintch>(x);
    });
}

void translate_call(int callee) {
    int pv = 0, lv = 0, retq = 0, callq = 0, rmax = 0;
    find_function(callee, pv, lv, retq, callq, rmax);
    for (int j = pv; j >= 1; --j) consume_operand([j](int x) { put<kStoreArgument>(j, x); });
    put<kCall>(callee);
    if (retq == 1) {
        int d = alloc_register();
        put<kTakeResult>(d);
        push_operand(Reg, d, 0);
    }
}

void write_prologue(int p) {
    current_function = p;
    begin_function_registers();
    int pv = 0, lv = 0, retq = 0, callq = 0, rmax = 0;
    find_function(p, pv, lv, retq, callq, rmax);
    put<kEnterFrame>(pv + lv + 1);
    if (callq == 1) put<kSaveReturn>();
    put<kSaveRegs>();
    for (int i = 1; i <= rmax; ++i) put<kSaveRegister>(i, i);
    if (rmax > 0) put<kPushSaves>(rmax);
}

void write_epilogue(int function) {
    int pv = 0, lv = 0, retq = 0, callq = 0, rmax = 0;
    find_function(function, pv, lv, retq, callq, rmax);
    if (callq == 1) put<kLoadReturn>();
    put<kLeaveFrame>(pv + lv + 1);
    put<kRestoreRegs>();
    for (int j = 1; j <= rmax; ++j) put<kRestoreRegister>(j, j - rmax);
    if (rmax > 0) put<kPopSaves>(rmax);
    put<kReturn>();
    record_rmax();
}

void translate_ret1(int function) {
    consume_operand([](int x) { put<kSetResult>(x); });
    write_epilogue(function);
}
