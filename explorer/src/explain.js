// Plain words for the compiler's messages, and the notes for learners: the
// compiler's own and those the page adds from the result (neither part of
// the compiler's printed output).
import { limits, problems } from './generated/facts.js';
import { instructions, localOpcodes } from './code_facts.js';

// What each "missing" message wanted, as the learner types it.
export const tokenWords = {
  tkEQ: 'the "="',
  tkSEMICOLON: 'the ";"',
  tkLPAREN: 'the "("',
  tkRPAREN: 'the ")"',
  tkRBRACE: 'the "}"',
  tkRBRACKET: 'the "]"',
  tkIDENTIFIER: 'a name',
  tkNUMBER: 'a number',
};

const missing = {
  tkEQ: 'an "=" was expected',
  tkSEMICOLON: 'a ";" was expected',
  tkLPAREN: 'a "(" was expected',
  tkRPAREN: 'a ")" was expected',
  tkRBRACE: 'a "}" was expected',
  tkRBRACKET: 'a "]" was expected',
  tkIDENTIFIER: 'a name was expected',
  tkNUMBER: 'a number was expected',
};

const messages = {
  'syntax': 'the text here fits no rule of the language: a statement or declaration cannot start or go on this way.',
  'identifier type mismatch': 'a name is used as a function, an array or a variable, but it was declared as something else.',
  'undefine array': 'a name is indexed with [ ] but it is no global array (arrays are global only).',
  'redefine global name': 'this global name was declared before.',
  'incorrect number of arguments': 'the call passes another number of arguments than the function has parameters.',
  'duplicate formal parameters': 'two parameters of this function have the same name.',
  // main is one of the globals
  'global symbol table full': `more than ${limits.globals - 1} global names of your own.`,
  'local symbol table full': `a function has ${limits.locals + 1} locals (parameters included).`,
  'code buffer full': 'the program is too long for the code buffer.',
  'too many func, functab overflow': `the program defines ${limits.functions + 1} functions or more.`,
};

const near = 'The name, number or string in quotes after "near" is the last one read, which may stand on an earlier line than the mistake.';

// The explanation of a message the compiler printed, or '' for none.
export function explain(stdout) {
  const line = stdout.split('\n').find(l => l.length > 0) || '';
  const parsed = line.match(/^line (\d+) near '(.*)' : (.*)$/s);
  if (parsed) {
    const message = parsed[3];
    const want = message.match(/^missing (tk[A-Z]+)$/);
    const what = want ? (missing[want[1]] || 'a token was expected') + ' here.' : (messages[message] || '');
    return `${capital(what)} ${near}`.trim();
  }
  if (line.startsWith('usage : ')) return 'The compiler needs the name of a source file.';
  if (line.startsWith('cannot open : ')) return 'The file named cannot be read or an output cannot be created.';
  if (line.startsWith('output would overwrite source')) return 'An output name is the source file itself; nothing is written.';
  if (line.startsWith('lex error token length = 0')) return 'An empty string "" (or a " as the last character): a string needs at least one character.';
  if (line.startsWith('source too long > ')) return `The source text is longer than ${limits.sourceBytes} bytes (a CR LF pair counts as one): it is refused whole rather than compiled in part, and no output is written.`;
  if (line.startsWith('error token too long')) return `A name, number or string of ${limits.tokenCharacters + 1} characters or more.`;
  if (line.startsWith(problems.tooManyRegisters)) return `An expression needs a ${limits.registers + 1}th register: it wraps to r1, so what r1 held is lost in the assembly.`;
  return '';
}

function capital(text) {
  return text ? text[0].toUpperCase() + text.slice(1) : text;
}

// Explanations of the code generator's problems in the assembly.
export const problemWords = {
  [problems.stackUnderflow]: 'an operand is missing here (for example the value of a function that returns none): this instruction has no translation.',
  [problems.stackOverflow]: `more than ${limits.operands} operands are pending: the rest is not translated.`,
  [problems.unknownOpcode]: 'an instruction the code generator cannot translate.',
  [problems.tooManyRegisters]: `an expression needs a ${limits.registers + 1}th register; it wraps to r1.`,
};

// The source with comments and strings blanked out, each character of
// them a space: numbers in it are the program's own, at the same indices
// and on the same lines as in the source.
function blanked(source) {
  return source.replace(/\/\/[^\n]*/g, m => ' '.repeat(m.length)).replace(/"[^"\n]*"/g, m => ' '.repeat(m.length));
}

// The line (from 1) of an index into text.
function lineAt(text, index) {
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < index; i = text.indexOf('\n', i + 1)) ++line;
  return line;
}

// The source line of a code position (0 for none).
const lineOf = (result, position) => (result.lineOfPosition || [])[position] || 0;

// Notes for learners on a result: [{line, text}], line 0 for the program,
// in line order. The compiler's own notes (result.notes) come with the
// page's: those on its symbols and code (main, functions never defined,
// locals named like a later global) and those on the text the compiler
// never sees whole (a source over the limit, numbers past 16 bits).
export function notes(source, result, sourceLimit = limits.sourceBytes) {
  const list = [];
  // The compiler keeps a CR LF as one line end, so it counts them as one.
  const kept = source.replace(/\r\n/g, '\n').length;
  if (kept > sourceLimit) {
    list.push({ line: 0, text: `The source is longer than the ${sourceLimit} bytes the compiler accepts: it refuses the whole source, so shorten it.` });
  }
  const functions = result.functions || [];
  if (result.lineOfPosition && result.lineOfPosition.length && !functions.some(f => f.name === 'main' && f.position > 0)) {
    list.push({ line: 0, text: 'There is no main: the start-up call goes to position 0.' });
  }
  const code = instructions(result.out);
  undefinedCalls(result, code, list);
  shadowedGlobals(result, code, list);
  numberNotes(blanked(source.slice(0, sourceLimit)), list);
  for (const n of result.notes || []) list.push({ line: n.line, text: n.text });
  // Once each, by line (the sort keeps the order within a line).
  const seen = new Set();
  const once = list.filter(n => {
    const key = `${n.line}\n${n.text}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return once.sort((a, b) => a.line - b.line);
}

// Functions called but never defined: their calls go to position 0. The
// code does not say which of them a call names, so with one such function
// its note stands on the line of its first call; with more, one note
// names them all on the line of the first call of any of them.
function undefinedCalls(result, code, list) {
  const names = (result.functions || []).filter(f => f.position === 0 && f.name !== 'main').map(f => f.name);
  if (!names.length) return;
  const call = code.find(i => i.name === 'Call' && i.operands[0] === 0);
  const line = call ? lineOf(result, call.position) : 0;
  list.push({
    line,
    text: names.length === 1
      ? `${names[0]} is called but never defined: the call goes to position 0.`
      : `${listed(names)} are called but never defined: their calls go to position 0.`,
  });
}

// A local with the name of a global: the global was declared below the
// function, so the name was a local's when the function was read. The
// note stands on the line of the local's first use.
function shadowedGlobals(result, code, list) {
  const globals = new Set((result.globals || []).map(g => g.name));
  const starts = (result.functions || []).map(f => f.position).filter(p => p > 0).sort((a, b) => a - b);
  for (const f of result.functions || []) {
    if (f.position === 0) continue;
    const end = starts.find(p => p > f.position) ?? Infinity;
    for (const local of f.locals.slice(f.parameters)) {
      if (!globals.has(local.name)) continue;
      const use = code.find(i => i.position > f.position && i.position < end && localOpcodes.has(i.name) && i.operands[0] === local.offset);
      list.push({
        line: use ? lineOf(result, use.position) : lineOf(result, f.position),
        text: `${local.name} is a local of ${f.name}: the global ${local.name} is declared below this function.`,
      });
    }
  }
}

// "a", "a and b", "a, b and c".
function listed(items) {
  return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

function numberNotes(text, list) {
  const number = /(^|[^\w])(\d+)(?!\w)/g;
  let m;
  while ((m = number.exec(text)) !== null) {
    const value = BigInt(m[2]);
    if (value > 65535n) {
      const kept = Number(value % 65536n);
      list.push({ line: lineAt(text, m.index + m[1].length), text: `${m[2]} does not fit the icode's 16-bit operand: it compiles as ${kept}.` });
    }
  }
}
