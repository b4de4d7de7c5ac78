// Where the learner must act and what to keep in mind: the compiler's mark
// of a fatal error drawn in the editor with its words (the printed message
// unchanged), and the learner notes, the compiler's and the page's, as
// window.explorer.notes and in the list under the editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, followLink } from './browser.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
});
after(() => browser?.close());

async function show(source) {
  await followLink(page, source);
  return page.evaluate(() => {
    const lines = [...document.querySelectorAll('.cm-content .cm-line')];
    const caret = document.querySelector('.cm-expected-here');
    let before = null;
    if (caret) {
      const range = document.createRange();
      range.setStart(caret.closest('.cm-line'), 0);
      range.setEndBefore(caret);
      before = range.toString();
    }
    const words = document.getElementById('mark-words');
    return {
      stdout: document.getElementById('stdout').textContent,
      mark: window.explorer.mark,
      errorMark: window.explorer.result.errorMark,
      words: words.hidden ? '' : words.textContent,
      caretLine: caret ? lines.indexOf(caret.closest('.cm-line')) + 1 : 0,
      before,
      refused: document.querySelector('.cm-refused-token')?.textContent ?? null,
      markLines: lines.flatMap((e, i) => (e.classList.contains('cm-mark-line') ? [i + 1] : [])),
      notes: window.explorer.notes,
      listed: document.getElementById('notes').hidden ? [] : [...document.querySelectorAll('#notes-list li')].map(e => e.textContent),
    };
  });
}

// Each place counted by hand: column from 1 on its line.
const marks = [
  {
    title: 'a ";" missing before a blank line and a comment belongs after 1 on line 1',
    source: 'main(){x = 1\n\n// c\nprint(x);}',
    stdout: "line 4 near '1' : missing tkSEMICOLON\n",
    mark: { line: 1, column: 13, text: 'The compiler noticed this on line 4, where the next token stands; the ";" belongs on line 1, after `1`.' },
    before: 'main(){x = 1',
  },
  {
    title: 'a ")" missing on its own line',
    source: 'main() {\n  x = (1 + 2;\n}',
    stdout: "line 2 near '2' : missing tkRPAREN\n",
    mark: { line: 2, column: 13, text: 'The ")" belongs on line 2, after `2`, where the mark stands.' },
    before: '  x = (1 + 2',
  },
  {
    title: 'a ")" missing after a condition, noticed on the next line',
    source: 'main() {\n  if (x\n    print(x);\n}',
    stdout: "line 3 near 'x' : missing tkRPAREN\n",
    mark: { line: 2, column: 8, text: 'The compiler noticed this on line 3, where the next token stands; the ")" belongs on line 2, after `x`.' },
    before: '  if (x',
  },
];

for (const m of marks) {
  test(`mark: ${m.title}`, async () => {
    const shown = await show(m.source);
    assert.equal(shown.stdout, m.stdout, 'the message as printed');
    assert.deepEqual(shown.mark, m.mark);
    assert.equal(shown.words, m.mark.text);
    assert.equal(shown.errorMark.kind, 'expectedAfterPrevious');
    assert.equal(shown.caretLine, m.mark.line);
    assert.equal(shown.before, m.before, 'the caret stands right after the token before it');
    assert.deepEqual(shown.markLines, [m.mark.line]);
  });
}

test('mark: the lexer\'s messages mark their token', async () => {
  const empty = await show('main() {\n  print("");\n}');
  assert.equal(empty.stdout, 'lex error token length = 0\n');
  assert.deepEqual(empty.mark, { line: 2, column: 9, text: 'The compiler stopped at the token marked on line 2, column 9 (2 characters).' });
  assert.equal(empty.refused, '""');
  assert.equal(empty.caretLine, 0);
  assert.deepEqual(empty.markLines, [2]);
  const long = await show(`main() {\n  ${'y'.repeat(256)} = 1;\n}`);
  assert.equal(long.stdout, 'error token too long > 256 char\n');
  assert.deepEqual(long.mark, { line: 2, column: 3, text: 'The compiler stopped at the token marked on line 2, column 3 (256 characters).' });
  assert.equal(long.refused, 'y'.repeat(256));
});

test('mark: none for a syntax error or a program that compiles', async () => {
  for (const source of ['main() {\n  x = ;\n}', 'main() { print(1); }']) {
    const shown = await show(source);
    assert.equal(shown.mark, null, source);
    assert.equal(shown.words, '');
    assert.equal(shown.caretLine, 0);
    assert.equal(shown.refused, null);
    assert.deepEqual(shown.markLines, []);
  }
});

const complement = '! is the bitwise complement here, not a logical not: it turns a truth value 1 into -2 and 0 into -1, and both are true. To test that something is false, compare it with 0, as in (a < b) == 0.';

const notes = [
  ['a local read before anything is assigned, one note for two names on a line', 'main() {\n  a = b + c;\n}',
    [{ line: 2, text: 'b and c are read on line 2 before anything is assigned to them: their frame words hold what earlier calls (of any function) left at those addresses, 0 where no call used them yet.' }]],
  ['! on a comparison', 'main() {\n  x = !(1 < 2);\n  print(x);\n}', [{ line: 2, text: complement }]],
  ['a constant index past the end', 'a[2];\nb;\nmain() {\n  a[2] = 1;\n}',
    [{ line: 4, text: 'a[2] is past the end of a (2 words): it is the word of b.' }]],
  ['a backslash printed as it is', 'main() {\n  print("a\\tb\\n");\n}',
    [{ line: 2, text: '\\t is printed as it is, a backslash and the character after it: in a string only \\n stands for something (a line end).' }]],
  ['a function defined twice', 'f() { return 1; }\nf() { return 2; }\nmain() { print(f()); }',
    [{ line: 2, text: 'f is defined twice (first on line 1).' }]],
  ['no main', 'f() { }', [{ line: 0, text: 'There is no main: the start-up call goes to position 0.' }]],
  ['a call of a function never defined', 'main() {\n  x = 1;\n  g(x);\n}',
    [{ line: 3, text: 'g is called but never defined: the call goes to position 0.' }]],
  ['a local named like a global declared below', 'f() {\n  g = 1;\n  return g;\n}\ng;\nmain() { print(f()); }',
    [{ line: 2, text: 'g is a local of f: the global g is declared below this function.' }]],
  ['a number past 16 bits', 'main() {\n  print(70000);\n}',
    [{ line: 2, text: '70000 does not fit the icode\'s 16-bit operand: it compiles as 4464.' }]],
  ['causes of one line each once, in order', 'a[1];\nf() { return 1; }\nf() { x = !(a[1] < y); }\nmain() { f(); }', [
    { line: 3, text: 'f is defined twice (first on line 2).' },
    { line: 3, text: 'y is read on line 3 before anything is assigned to it: its frame word holds what an earlier call (of any function) left at that address, 0 if no call used it yet.' },
    { line: 3, text: complement },
    { line: 3, text: 'a[1] is past the end of a (1 word): it is past the last global variable.' },
  ]],
];

for (const [title, source, expected] of notes) {
  test(`notes: ${title}`, async () => {
    const shown = await show(source);
    assert.deepEqual(shown.notes, expected);
    assert.deepEqual(shown.listed, expected.map(n => (n.line ? `line ${n.line}: ${n.text}` : n.text)));
  });
}
