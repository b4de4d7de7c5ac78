// Messages and notes: a fatal message marks its line in the editor and
// shows the compiler's exact text beside its explanation; the code
// generator's problems are marked where they arise; the notes for
// learners appear for the shapes they describe, labelled as notes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, followLink } from './browser.mjs';

const near = 'The name, number or string in quotes after "near" is the last one read, which may stand on an earlier line than the mistake.';

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
});
after(() => browser?.close());

// Opens a source through a link, as a user following it would.
async function show(source) {
  await followLink(page, source);
  return page.evaluate(() => ({
    stdout: document.getElementById('stdout').textContent,
    explanation: document.getElementById('explanation').hidden ? '' : document.getElementById('explanation').textContent,
    status: document.getElementById('status').textContent,
    errorLines: [...document.querySelectorAll('.cm-content .cm-line')].flatMap((e, i) => (e.classList.contains('cm-error-line') ? [i + 1] : [])),
    problemLines: [...document.querySelectorAll('.cm-content .cm-line')].flatMap((e, i) => (e.classList.contains('cm-problem-line') ? [i + 1] : [])),
    problems: [...document.querySelectorAll('#problems li')].map(e => e.textContent),
    t3Problems: [...document.querySelectorAll('#lines-t3 .ln.problem')].map(e => e.textContent),
    notesTitle: document.querySelector('#notes h3').textContent,
    notes: document.getElementById('notes').hidden ? [] : [...document.querySelectorAll('#notes-list li')].map(e => e.textContent),
    result: window.explorer.result,
  }));
}

const errors = [
  {
    title: 'a missing ")" on the line of the name before it',
    source: 'main() {\n  x = 1;\n  if (x {\n    print(x);\n  }\n}',
    stdout: "line 3 near 'x' : missing tkRPAREN\n", line: 3,
    explanation: `A ")" was expected here. ${near}`,
  },
  {
    title: 'a missing ";" found on the next line, near a name of the line before',
    source: 'main() {\n  x = y\n}',
    stdout: "line 3 near 'y' : missing tkSEMICOLON\n", line: 3,
    explanation: `A ";" was expected here. ${near}`,
  },
  {
    title: 'a syntax error',
    source: 'main() {\n  print(1 + );\n}',
    stdout: "line 2 near '1' : syntax\n", line: 2,
    explanation: `The text here fits no rule of the language: a statement or declaration cannot start or go on this way. ${near}`,
  },
  {
    title: 'an empty string, which names no line',
    source: 'main() {\n  print("");\n}',
    stdout: 'lex error token length = 0\n', line: null,
    explanation: 'An empty string "" (or a " as the last character): a string needs at least one character.',
  },
  {
    title: 'a source over 10000 bytes, refused whole',
    source: `main() { }\n${'/'.repeat(9990)}`,
    stdout: 'source too long > 10000 bytes : prog.c\n', line: null,
    explanation: 'The source text is longer than 10000 bytes (a CR LF pair counts as one): it is refused whole rather than compiled in part, and no output is written.',
  },
];

for (const e of errors) {
  test(`fatal message: ${e.title}`, async () => {
    const shown = await show(e.source);
    assert.equal(shown.stdout, e.stdout);
    assert.equal(shown.explanation, e.explanation);
    assert.equal(shown.status, 'status -1');
    assert.deepEqual(shown.errorLines, e.line === null ? [] : [e.line]);
    const { status, stdout, files } = shown.result;
    assert.deepEqual({ status, stdout, files }, { status: -1, stdout: e.stdout, files: { out: null, lst: null, t3: null } });
  });
}

test('the code generator\'s problems are marked where they arise', async () => {
  const shown = await show('f() { }\nmain() { print(1); y = f(); print(2); }');
  assert.equal(shown.status, 'status 0');
  assert.deepEqual(shown.problemLines, [2]);
  assert.deepEqual(shown.t3Problems, ['zstack underflow', 'ERR: unknown opcode']);
  assert.equal(shown.problems.length, 2);
  assert.match(shown.problems[0], /^line 2: zstack underflow — an operand is missing here/);
});

test('"use too many registers" is printed and explained', async () => {
  let sum = '-29';
  for (let n = 28; n >= 1; --n) sum = `-${n} + (${sum})`;
  const shown = await show(`main() {\n  print(${sum}, "\\n");\n}`);
  assert.equal(shown.stdout, 'use too many registers\nuse too many registers\n');
  assert.match(shown.explanation, /^An expression needs a 29th register/);
  assert.deepEqual(shown.problemLines, [2], 'marked on the line of the expression');
  assert.deepEqual(shown.problems, ['line 2: use too many registers — an expression needs a 29th register; it wraps to r1.']);
});

const unassigned = ' before anything is assigned to it: its frame word holds what an earlier call (of any function) left at that address, 0 if no call used it yet.';

const notes = [
  ['no main', 'f() { }', ['There is no main: the start-up call goes to position 0.']],
  ['a call of a function never defined', 'main() {\n  g();\n}', ['line 2: g is called but never defined: the call goes to position 0.']],
  ['a function defined twice', 'f() { }\nf() { }\nmain() { f(); }', ['line 2: f is defined twice (first on line 1).']],
  ['a local read before anything is assigned to it', 'main() {\n  print(y);\n  y = 1;\n}',
    [`line 2: y is read on line 2${unassigned}`]],
  ['a name used above the global of that name', 'f() { g = 1; return g; }\ng;\nmain() { g = 2; print(f(), g); }',
    ['line 1: g is a local of f: the global g is declared below this function.']],
  ['numbers the 16-bit operand cannot hold', 'main() {\n  print(65535, 65536);\n  print(1000000);\n}',
    ['line 2: 65536 does not fit the icode\'s 16-bit operand: it compiles as 0.',
      'line 3: 1000000 does not fit the icode\'s 16-bit operand: it compiles as 16960.']],
  ['a source longer than the limit', `main() { }\n${'/'.repeat(9990)}`,
    ['The source is longer than the 10000 bytes the compiler accepts: it refuses the whole source, so shorten it.']],
  ['a source of exactly the limit', `main() { }\n${'/'.repeat(9989)}`, []],
  ['a name in a comment or string is no use of it', 'main() {\n  // y here\n  print("y");\n  y = 1;\n  print(y);\n}', []],
  ['two functions on one line', 'f() { } g() { print(z); z = 1; }\nmain() { f(); g(); }',
    [`line 1: z is read on line 1${unassigned}`]],
  ['a program with none of these', 'g;\nmain() {\n  x = 1;\n  g = x;\n  print(g);\n}', []],
];

for (const [title, source, expected] of notes) {
  test(`note: ${title}`, async () => {
    const shown = await show(source);
    assert.deepEqual(shown.notes, expected);
    assert.equal(shown.notesTitle, 'Notes for learners (not part of the compiler\'s output)');
    assert.ok(!shown.stdout.includes('Note'), 'notes are not in the compiler output');
  });
}
