// The plain words for the compiler's messages and the learner's notes,
// on hand-made messages and results (the result's shape is the one the
// compiler module gives: functions with their locals, parameters first).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { explain, notes } from '../../src/explain.js';
import { objectFile, opcodes } from '../../src/generated/facts.js';

const near = 'The name, number or string in quotes after "near" is the last one read, which may stand on an earlier line than the mistake.';

test('explain: syntax errors in plain words, then what "near" means', () => {
  const cases = [
    ["line 3 near 'x' : missing tkSEMICOLON\n", `A ";" was expected here. ${near}`],
    ["line 1 near ')' : missing tkIDENTIFIER\n", `A name was expected here. ${near}`],
    ["line 1 near ')' : missing tkWHATEVER\n", `A token was expected here. ${near}`],
    ["line 9 near 'f' : incorrect number of arguments\n", `The call passes another number of arguments than the function has parameters. ${near}`],
    // A message the page has no words for: only what "near" means.
    ["line 2 near 'q' : something new\n", near],
    // The quoted token may hold quotes and spaces of its own.
    ["line 4 near '\"a b\"' : syntax\n", `The text here fits no rule of the language: a statement or declaration cannot start or go on this way. ${near}`],
  ];
  for (const [stdout, want] of cases) assert.equal(explain(stdout), want, stdout);
});

test('explain: the first line printed counts; other messages; none', () => {
  assert.equal(explain(`\n\nline 3 near 'x' : missing tkEQ\nline 4 near 'y' : syntax\n`), `An "=" was expected here. ${near}`);
  assert.equal(explain('usage : compile file\n'), 'The compiler needs the name of a source file.');
  assert.equal(explain('lex error token length = 0\n'), 'An empty string "" (or a " as the last character): a string needs at least one character.');
  assert.match(explain('source too long > 10000\n'), /^The source text is longer than 10000 bytes/);
  assert.equal(explain(''), '');
  assert.equal(explain('5! = 120\n'), '');
});

// An object file of the instructions given as [name, ...operands], each
// at the position after the one before it (the first at 1), behind a
// header of zeros: the compiler module's one character per byte.
function objectOf(code) {
  const bytes = new Array(objectFile.headerBytes).fill(0);
  for (const [name, ...operands] of code) {
    bytes.push(opcodes.findIndex(o => o.name === name));
    for (const w of operands) bytes.push((w >> 8) & 0xff, w & 0xff);
  }
  return String.fromCharCode(...bytes);
}

// notes(source, result) for a result whose only function is main at
// position 5 with the locals named.
const withMain = (more = {}) => ({
  lineOfPosition: [0, 1, 1, 1, 1, 1],
  functions: [{ name: 'main', position: 5, parameters: 0, locals: [] }],
  globals: [],
  ...more,
});

test('notes: the compiler\'s own notes, in line order among the page\'s, each once', () => {
  const compilerNotes = [
    { line: 2, text: 'f is defined twice (first on line 1).' },
    { line: 3, text: 'y is read on line 3 before anything is assigned to it.' },
    { line: 3, text: 'y is read on line 3 before anything is assigned to it.' },
  ];
  const source = 'f() { }\nf() { }\nmain() { print(y, 70000); }\n';
  assert.deepEqual(notes(source, withMain({ notes: compilerNotes, functions: [] })), [
    { line: 0, text: 'There is no main: the start-up call goes to position 0.' },
    { line: 2, text: 'f is defined twice (first on line 1).' },
    { line: 3, text: '70000 does not fit the icode\'s 16-bit operand: it compiles as 4464.' },
    { line: 3, text: 'y is read on line 3 before anything is assigned to it.' },
  ]);
});

test('notes: functions called but never defined, on the line of the first call that goes to 0', () => {
  // main() {\n  x = 1;\n  g(1);\n  h();\n}: Call main, Stop, then main.
  const code = [['Call', 5], ['Stop'], ['Func', 0, 1], ['Lval', 1], ['Lit', 1], ['Set'], ['Lit', 1], ['Call', 0], ['Call', 0], ['Ret0']];
  const lineOfPosition = [0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 5];
  const result = (names) => withMain({
    out: objectOf(code), lineOfPosition,
    functions: [{ name: 'main', position: 5, parameters: 0, locals: [{ name: 'x', offset: 1 }] },
      ...names.map(name => ({ name, position: 0, parameters: 0, locals: [] }))],
  });
  const source = 'main() {\n  x = 1;\n  g(1);\n  h();\n}\n';
  assert.deepEqual(notes(source, result(['g'])), [{ line: 3, text: 'g is called but never defined: the call goes to position 0.' }]);
  assert.deepEqual(notes(source, result(['g', 'h'])), [{ line: 3, text: 'g and h are called but never defined: their calls go to position 0.' }]);
  // No code (a compile that stopped): no line to name.
  assert.deepEqual(notes(source, { ...result(['g']), out: null }), [{ line: 0, text: 'g is called but never defined: the call goes to position 0.' }]);
});

test('notes: a local named like a global declared below its function, at its first use', () => {
  // f() {\n  y = 1;\n  g = y;\n}\ng;\nmain() { f(); }: f's locals y (1) and g (2).
  const code = [['Call', 25], ['Stop'], ['Func', 0, 2], ['Lval', 1], ['Lit', 1], ['Set'], ['Lval', 2], ['Rval', 1], ['Set'],
    ['Ret0'], ['Func', 0, 0], ['Call', 5], ['Ret0']];
  const lineOfPosition = [0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6];
  const result = withMain({
    out: objectOf(code), lineOfPosition,
    functions: [{ name: 'f', position: 5, parameters: 0, locals: [{ name: 'y', offset: 1 }, { name: 'g', offset: 2 }] },
      { name: 'main', position: 25, parameters: 0, locals: [] }],
    globals: [{ name: 'g' }],
  });
  assert.deepEqual(notes('f() {\n  y = 1;\n  g = y;\n}\ng;\nmain() { f(); }\n', result), [
    { line: 3, text: 'g is a local of f: the global g is declared below this function.' },
  ]);
});

test('notes: no main, and none for a source that did not compile', () => {
  const noMain = { ...withMain(), functions: [{ name: 'f', position: 5, parameters: 0, locals: [] }] };
  assert.deepEqual(notes('f() { }\n', noMain), [{ line: 0, text: 'There is no main: the start-up call goes to position 0.' }]);
  // A source that did not compile has no code, so no start-up call.
  assert.deepEqual(notes('f( {\n', { functions: [], globals: [], lineOfPosition: [] }), []);
});

test('notes: numbers past 16 bits, with the value they compile as', () => {
  const source = 'main() {\n  print(65536, 65535, "70000");\n  x = 131073; // 99999\n  y = 4294967297;\n}\n';
  assert.deepEqual(notes(source, withMain()), [
    { line: 2, text: '65536 does not fit the icode\'s 16-bit operand: it compiles as 0.' },
    { line: 3, text: '131073 does not fit the icode\'s 16-bit operand: it compiles as 1.' },
    { line: 4, text: '4294967297 does not fit the icode\'s 16-bit operand: it compiles as 1.' },
  ]);
});

test('notes: a source over the limit, a CR LF counting as one byte', () => {
  const over = { line: 0, text: 'The source is longer than the 5 bytes the compiler accepts: it refuses the whole source, so shorten it.' };
  assert.deepEqual(notes('ab\r\ncd', {}, 5), []);
  assert.deepEqual(notes('ab\r\ncde', {}, 5), [over]);
  assert.deepEqual(notes('abcdef', {}, 5), [over]);
  assert.equal(notes('x'.repeat(10001), {})[0].text.includes('10000 bytes'), true);
});
