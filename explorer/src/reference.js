// One or two lines on each icode opcode, each target instruction and
// condition the assembly uses, and the assembly's directives: what the
// page shows when the mouse is over one of them. The opcodes' lines come
// with the opcode table from the compiler.
import { memoryMap, opcodes } from './generated/facts.js';

export const icode = Object.fromEntries(opcodes.map(op => [op.name, op.text]));

export const target = {
  ld: 'ld d src: load register d with an immediate #n, a memory word @n base (address base + n) or an absolute address.',
  st: 'st @n base s: store register s into the memory word at base + n.',
  add: 'add d a b: d = a + b (b a register or an immediate #n).',
  sub: 'sub d a b: d = a − b; into rz it only sets the flags for a following jmp.',
  mul: 'mul d a b: d = a × b.',
  div: 'div d a b: d = a / b.',
  and: 'and d a b: d = bitwise and of a and b.',
  or: 'or d a b: d = bitwise or of a and b; "or d s rz" copies s into d.',
  xor: 'xor d a b: d = bitwise exclusive or of a and b (with #-1: the complement).',
  jmp: 'jmp cond label: jump to the label when the condition holds on the flags of the last sub or or (always, eq, neq, lt, le, gt, ge).',
  jal: 'jal rads label: call: put the return address into rads and jump to the label.',
  jr: 'jr rads: return: jump to the address held in rads.',
  trap: 'trap name r: call the machine: print prints r as a number, printch as a character, stop ends the program.',
  always: 'always: the jump is always taken.',
  eq: 'eq: jump when the compared values are equal.',
  neq: 'neq: jump when the compared values differ.',
  lt: 'lt: jump when the first value is less than the second.',
  le: 'le: jump when the first value is less than or equal to the second.',
  gt: 'gt: jump when the first value is greater than the second.',
  ge: 'ge: jump when the first value is greater than or equal to the second.',
  '.s': '.s: start of the symbol section: the register and trap names follow.',
  '.a': `.a 0: start of the data section (the program keeps its globals in memory from ${memoryMap.globals}).`,
  '.c': '.c: start of the code: only instructions, labels and comments follow.',
  '.e': '.e: end of the assembly text.',
};
