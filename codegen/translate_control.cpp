// Control flow, calls and frames. A function's frame lies above the
// caller's frame pointer B: parameters at B + 1 .. B + pv, locals after
// them, the return address at the new frame pointer B + pv + lv + 1. Each
// function saves and restores the registers 1 .. rmax that it uses.
#include "codegen/asm.h"
#include "codegen/passes.h"

namespace compiler {

// Two blanks after "jmp": not the template of an icode Jmp (passes.cpp),
// which has one; the output keeps the two apart.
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
void CodeGenerator::consume_operand(Use use) {
    int x = operands_.load_operand(operands_.pop_operand());
    use(x);
    if (x != 0) operands_.free_register();
}

void CodeGenerator::translate_jz(int target) {
    int x = operands_.load_operand(operands_.pop_operand());
    if (x == 0) {
        out_.put<kJumpAlways>(target);
        return;
    }
    out_.put<kTest>(x);
    out_.put<kJumpIfZero>(target);
    operands_.free_register();
}

void CodeGenerator::translate_print(int op) {
    consume_operand([this, op](int x) {
        if (op == Print) out_.put<kPrint>(x);
        else out_.put<kPrintch>(x);
    });
}

void CodeGenerator::translate_call(int callee) {
    const FunctionInfo& f = find_function(callee);
    for (int j = f.pv; j >= 1; --j) consume_operand([this, j](int x) { out_.put<kStoreArgument>(j, x); });
    out_.put<kCall>(callee);
    if (f.retq) {
        int d = operands_.alloc_register();
        out_.put<kTakeResult>(d);
        operands_.push_operand(Reg, d);
    }
}

void CodeGenerator::write_prologue(int p) {
    current_function_ = p;
    operands_.begin_function_registers();
    const FunctionInfo& f = find_function(p);
    out_.put<kEnterFrame>(f.pv + f.lv + 1);
    if (f.callq) out_.put<kSaveReturn>();
    out_.put<kSaveRegs>();
    for (int i = 1; i <= f.rmax; ++i) out_.put<kSaveRegister>(i, i);
    if (f.rmax > 0) out_.put<kPushSaves>(f.rmax);
}

void CodeGenerator::write_epilogue(int function) {
    const FunctionInfo& f = find_function(function);
    if (f.callq) out_.put<kLoadReturn>();
    out_.put<kLeaveFrame>(f.pv + f.lv + 1);
    out_.put<kRestoreRegs>();
    for (int j = 1; j <= f.rmax; ++j) out_.put<kRestoreRegister>(j, j - f.rmax);
    if (f.rmax > 0) out_.put<kPopSaves>(f.rmax);
    out_.put<kReturn>();
    record_rmax();
}

void CodeGenerator::translate_ret1(int function) {
    consume_operand([this](int x) { out_.put<kSetResult>(x); });
    write_epilogue(function);
}

}  // namespace compiler
