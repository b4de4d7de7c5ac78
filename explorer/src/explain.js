// Plain words for the compiler's messages, and the notes for learners that
// the page adds beside them (never part of the compiler's output).
import { limits, problems } from './generated/facts.js';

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
// them a space: names, numbers and braces in it are the program's own, at
// the same indices and on the same lines as in the source.
function blanked(source) {
  return source.replace(/\/\/[^\n]*/g, m => ' '.repeat(m.length)).replace(/"[^"\n]*"/g, m => ' '.repeat(m.length));
}

// Top-level function definitions in a blanked text: name, line and the
// index of the name.
function definitions(text) {
  const found = [];
  let depth = 0;
  const token = /[A-Za-z_]\w*|[{}]|\S/g;
  let m;
  while ((m = token.exec(text)) !== null) {
    if (m[0] === '{') ++depth;
    else if (m[0] === '}') depth = Math.max(0, depth - 1);
    else if (depth === 0 && /^[A-Za-z_]/.test(m[0])) {
      const rest = text.slice(token.lastIndex).match(/^\s*\(([^)]*)\)\s*\{/);
      if (rest) found.push({ name: m[0].slice(0, limits.nameCharacters), line: lineAt(text, m.index), index: m.index });
    }
  }
  return found;
}

// The line (from 1) of an index into text; the line starts of the last
// text asked about are kept.
const starts = { text: null, list: [] };
function lineAt(text, index) {
  if (starts.text !== text) {
    starts.text = text;
    starts.list = [0];
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.list.push(i + 1);
  }
  let low = 0;
  let high = starts.list.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (starts.list[mid] <= index) low = mid;
    else high = mid - 1;
  }
  return low + 1;
}

// The braces and body of the definition that starts at index `start`.
function bodyOf(text, start) {
  const open = text.indexOf('{', start);
  if (open < 0) return '';
  let depth = 0;
  for (let i = open; i < text.length; ++i) {
    if (text[i] === '{') ++depth;
    else if (text[i] === '}' && --depth === 0) return text.slice(open, i + 1);
  }
  return text.slice(open);
}

// Notes for learners on a result: [{line, text}], line 0 for the program.
export function notes(source, result, sourceLimit = limits.sourceBytes) {
  const list = [];
  // The compiler keeps a CR LF as one line end, so it counts them as one.
  const kept = source.replace(/\r\n/g, '\n').length;
  if (kept > sourceLimit) {
    list.push({ line: 0, text: `The source is longer than the ${sourceLimit} bytes the compiler accepts: it refuses the whole source, so shorten it.` });
  }
  const functions = result.functions || [];
  const text = blanked(source.slice(0, sourceLimit));
  const defs = definitions(text);
  if (result.lineOfPosition && result.lineOfPosition.length && !functions.some(f => f.name === 'main' && f.position > 0)) {
    list.push({ line: 0, text: 'There is no main: the start-up call goes to position 0.' });
  }
  for (const f of functions) {
    if (f.position === 0 && f.name !== 'main') {
      list.push({ line: firstUse(text, f.name), text: `${f.name} is called but never defined: the call goes to position 0.` });
    }
  }
  const seen = new Map();
  for (const d of defs) {
    if (seen.has(d.name)) list.push({ line: d.line, text: `${d.name} is defined twice (first on line ${seen.get(d.name)}).` });
    else seen.set(d.name, d.line);
  }
  localNotes(text, result, defs, list);
  numberNotes(text, list);
  return list;
}

function localNotes(text, result, defs, list) {
  const globals = new Set((result.globals || []).map(g => g.name));
  for (const f of result.functions || []) {
    const def = defs.find(d => d.name === f.name);
    if (!def) continue;
    const body = bodyOf(text, def.index);
    const bodyStart = text.indexOf('{', def.index);
    f.locals.slice(f.parameters).forEach(local => {
      const use = new RegExp(`(^|[^\\w])(${escape(local.name)})(?!\\w)`).exec(body);
      if (!use) return;
      const at = use.index + use[1].length;
      const line = lineAt(text, bodyStart + at);
      if (globals.has(local.name)) {
        list.push({ line, text: `${local.name} is a local of ${f.name}: the global ${local.name} is declared below this function.` });
      }
      const after = body.slice(at + local.name.length);
      const before = body.slice(0, at);
      if (!/^\s*=(?!=)/.test(after) && !/&\s*$/.test(before)) {
        list.push({ line, text: `${local.name} became a local of ${f.name} here and is read before anything is assigned to it.` });
      }
    });
  }
}

function escape(name) {
  return name.replace(/[^\w]/g, '\\$&');
}

function firstUse(source, name) {
  const m = new RegExp(`(^|[^\\w])${escape(name)}\\s*\\(`).exec(source);
  return m ? lineAt(source, m.index + m[1].length) : 0;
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
