// Why the two machines may print different things: the shapes of program
// for which the generated code has another meaning than the icode (the
// README's "Limits of the generated code"), each found from the source,
// the compile's own output, or what the runs to the end saw. The memory
// map, the registers and the problem texts are the compiler's.
import { assemblyProblems, limits, memoryMap, problems, registers, status } from '../generated/facts.js';

const firstSaved = memoryMap.saveStack + 1;
const firstGlobal = memoryMap.globals + 1;

export const shapes = {
  readAfterCall: {
    title: 'A variable is read when its operation is translated',
    text: 'The code generator loads a variable only when it translates the operation that uses it. ' +
      'In g + side() the call runs first, so a change that side() makes to g (or to a local through ' +
      'a pointer) is seen on the target; the icode machine reads g where it stands. The same holds for ' +
      'the arguments of a call (first(g, side())) and the pointer of *p = e. Writing the call first, ' +
      'or reading the variable into a local that no call can reach, gives the same on both.',
  },
  register28: {
    title: 'Register 28 is also retv',
    text: 'Registers are handed out r1, r2, ... while an expression is translated. A function whose code ' +
      'reaches register 28 saves and restores it like any other register it uses, and so restores it ' +
      `over its own result; a ${limits.registers + 1}th register in use wraps to r1 ("${problems.tooManyRegisters}").`,
  },
  saveStack: {
    title: 'The save stack reaches the globals',
    text: `The target keeps the registers each active call saves on a stack from word ${firstSaved} up; the ` +
      `globals start at word ${firstGlobal}. After about ${firstGlobal - firstSaved} / rmax nested calls the save stack overwrites the ` +
      'globals. The icode machine has no save stack.',
  },
  frameWord: {
    title: "The word at a frame's bp",
    text: "A function that calls others keeps its return position in the word at its bp, just above its " +
      'locals: an instruction index on the target, a code position on the icode machine. A program that ' +
      'reads that word through a pointer sees two different numbers.',
  },
  untranslated: {
    title: 'A program the code generator cannot translate',
    text: `Where the code generator finds no operand it writes ${problems.stackUnderflow} (or ${problems.stackOverflow}, ` +
      `${problems.unknownOpcode}) into the assembly in place of code. The simulator refuses such a file; the ` +
      'icode machine runs the icode until it fails.',
  },
};

// A name, an operator, then a call: `g + side()`, `x * f(`.
const readThenCall = /\b[A-Za-z_]\w*\s*(?:[-+*/&|<>]|[<>=!]=)\s*[-!~(]*\s*[A-Za-z_]\w*\s*\(/;
// A call whose arguments hold a name before a call: `first(g, side())`.
const argumentThenCall = /\b[A-Za-z_]\w*\s*\([^()]*\b[A-Za-z_]\w*\s*,[^()]*\b[A-Za-z_]\w*\s*\(/;
// A store through a pointer from an expression with a call: `*p = f(`.
const storeThroughPointer = /\*\s*[A-Za-z_]\w*\s*=[^;]*\b[A-Za-z_]\w*\s*\(/;

// The assembly uses register 28 under either of its names.
const usesRetv = new RegExp(`\\br${registers.retv}\\b|@-?\\d+ sp retv\\b|\\bretv @`);

const keywords = new Set(['if', 'while', 'return', 'print', 'else']);

function readsAfterCall(source) {
  return source.split('\n').some(line => {
    const code = line.replace(/\/\/.*$/, '').replace(/"([^"\\]|\\.)*"/g, '""');
    for (const pattern of [readThenCall, argumentThenCall, storeThroughPointer]) {
      const m = code.match(pattern);
      if (m && !keywords.has(m[0].match(/\b[A-Za-z_]\w*\s*\($/)?.[0].replace(/\s*\($/, ''))) return true;
    }
    return false;
  });
}

// The shapes a program has, as keys of `shapes`. `compile` is the compile's
// result (stdout, t3), `runs` the runs to the end ({t3, icode} with maxSp,
// readFrameWord, status, error).
export function shapesOf(source, compile, runs) {
  const found = [];
  if (runs.t3.status === status.badLine && assemblyProblems.some(p => runs.t3.error.includes(`: ${p}: `))) {
    found.push('untranslated');
  }
  if (readsAfterCall(source)) found.push('readAfterCall');
  if ((compile.stdout || '').includes(problems.tooManyRegisters) || usesRetv.test(compile.t3 || '')) {
    found.push('register28');
  }
  if (runs.t3.maxSp >= firstGlobal) found.push('saveStack');
  if (runs.icode.readFrameWord) found.push('frameWord');
  return found;
}
