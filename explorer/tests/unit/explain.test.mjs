// The plain words for the compiler's messages and the learner's notes,
// on hand-made messages and results (the result's shape is the one the
// compiler module gives: functions with their locals, parameters first).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { explain, notes } from '../../src/explain.js';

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

// notes(source, result) for a result whose only function is main at
// position 5 with the locals named.
const withMain = (locals = [], more = {}) => ({
  lineOfPosition: [0, 1, 1, 1, 1, 1],
  functions: [{ name: 'main', position: 5, parameters: 0, locals: locals.map(name => ({ name })) }],
  globals: [],
  ...more,
});

test('notes: a local read before it is assigned, and where it is not', () => {
  const cases = [
    ['main() {\n  x = 1;\n  print(x);\n}\n', ['x'], []],
    ['main() {\n  print(y);\n  y = 1;\n}\n', ['y'], [{ line: 2, text: 'y became a local of main here and is read before anything is assigned to it.' }]],
    ['main() {\n\n  if (y == 1) y = 2;\n}\n', ['y'], [{ line: 3, text: 'y became a local of main here and is read before anything is assigned to it.' }]],
    // Its address taken first: no note.
    ['main() {\n  f(&y);\n}\n', ['y'], []],
    // A name in a comment or a string is no use.
    ['main() {\n  // y\n  print("y");\n  y = 3;\n}\n', ['y'], []],
    // yy is another name.
    ['main() {\n  yy = y2;\n  y = 1;\n}\n', ['y'], []],
  ];
  for (const [source, locals, want] of cases) assert.deepEqual(notes(source, withMain(locals)), want, source);
});

test('notes: a local of the same name as a global declared below the function', () => {
  const source = 'main() {\n  g = 1;\n}\ng;\n';
  assert.deepEqual(notes(source, withMain(['g'], { globals: [{ name: 'g' }] })), [
    { line: 2, text: 'g is a local of main: the global g is declared below this function.' },
  ]);
});

test('notes: functions called but not defined, defined twice, and no main', () => {
  const missing = {
    ...withMain(),
    functions: [...withMain().functions, { name: 'f', position: 0, parameters: 0, locals: [] }],
  };
  assert.deepEqual(notes('main() {\n  // f() in a comment\n  f(1);\n}\n', missing), [
    { line: 3, text: 'f is called but never defined: the call goes to position 0.' },
  ]);
  const twice = { ...withMain(), functions: [{ name: 'f', position: 5, parameters: 0, locals: [] }, { name: 'main', position: 7, parameters: 0, locals: [] }] };
  assert.deepEqual(notes('f() { }\nmain() { }\nf() { }\n', twice), [{ line: 3, text: 'f is defined twice (first on line 1).' }]);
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
