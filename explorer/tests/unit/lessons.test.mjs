// The lesson format and the checks: a lesson file parsed into its parts,
// each malformed file refused with its line, each check line read, and each
// check judged on outcomes written by hand; the lesson's Markdown as HTML;
// the lesson and compile fields of the address and the stored progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseLesson, parseCheck, judge, checkTask, orderLessons, listingInstructions, assemblyMnemonics, parseLines, unquote, LessonError } from '../../src/lessons.js';
import { markdownHtml } from '../../src/lesson_text.js';
import { lessonOfLink, withLesson, compileOfLink, withCompile, readProgress } from '../../src/lessons_panel.js';

const fence = '```';
const lessonText = `---
id: sums
title: Sums
order: 3
---
Some *text* with \`Add\`.

${fence}
Lit 1
${fence}

${fence}program
main() {
  print(1 + 2, "\\n");
}
${fence}

${fence}moments
run: 5,4
compile: 2
mark: 2
${fence}

${fence}task
text: Print 4,
  not 3.
check: output == "4\\r\\n"
check: listing has 1 Add
${fence}

${fence}answer
main() { print(2 + 2, "\\n"); }
${fence}

${fence}task
id: named
text: Another.
check: outputs agree
${fence}
`;

test('a lesson file: header, text without the special blocks, program, moments, tasks and answers', () => {
  const l = parseLesson(lessonText, 'sums.md');
  assert.equal(l.id, 'sums');
  assert.equal(l.title, 'Sums');
  assert.equal(l.order, 3);
  assert.equal(l.text, 'Some *text* with `Add`.\n\n```\nLit 1\n```\n');
  assert.equal(l.program, 'main() {\n  print(1 + 2, "\\n");\n}\n');
  assert.deepEqual(l.moments, { run: [5, 4], compile: 2, mark: [2] });
  assert.equal(l.tasks.length, 2);
  assert.deepEqual(l.tasks[0], {
    id: 'sums-1', text: 'Print 4, not 3.',
    checks: [{ kind: 'output', machines: ['t3', 'icode'], text: '4\r\n' }, { kind: 'listing', atLeast: false, count: 1, op: 'Add' }],
    answer: 'main() { print(2 + 2, "\\n"); }\n',
  });
  assert.equal(l.tasks[1].id, 'named');
  assert.equal(l.tasks[1].answer, null);
});

test('one run count stands for both machines; no moments block gives none', () => {
  assert.deepEqual(parseLesson(lessonText.replace('run: 5,4', 'run: 7'), 'x').moments.run, [7, 7]);
  const without = lessonText.replace(/```moments[^`]*```/, '');
  assert.deepEqual(parseLesson(without, 'x').moments, { run: null, compile: null, mark: [] });
});

const broken = [
  ['no header', lessonText.replace(/^---\n/, ''), /^x:1: a lesson starts with a header/],
  ['an unclosed header', lessonText.replace('---\nSome', 'Some'), /^x:1: the header has no closing/],
  ['an unknown header field', lessonText.replace('order: 3', 'order: 3\nlevel: 2'), /^x:5: unknown header field level/],
  ['a bad id', lessonText.replace('id: sums', 'id: Sums!'), /needs an id/],
  ['no order', lessonText.replace('order: 3\n', ''), /needs an order/],
  ['no program', lessonText.replace('```program', '```c'), /a lesson needs a program block/],
  ['two programs', lessonText.replace('```moments', '```program\nmain() {}\n```\n```moments'), /a lesson has one program/],
  ['an unclosed block', lessonText.replace(/```\n\n```task\nid: named[^]*$/, ''), /the answer block has no closing/],
  ['an answer with no task', lessonText.replace('```moments', '```answer\nmain() {}\n```\n```moments'), /an answer block follows its task block/],
  ['an unknown moment', lessonText.replace('compile: 2', 'later: 2'), /^x:20: unknown moment later/],
  ['a mark past the program', lessonText.replace('mark: 2', 'mark: 2-9'), /^x:21: mark: line 4 is past the program's 3 lines/],
  ['a task without a check', lessonText.replace('check: outputs agree', ''), /a task needs at least one check/],
  ['a task without a text', lessonText.replace('text: Another.', ''), /a task needs a text/],
  ['two tasks of one id', lessonText.replace('id: named', 'id: sums-1'), /two tasks are called sums-1/],
  ['a check that is none', lessonText.replace('check: outputs agree', 'check: outputs match'), /^x:38: not a check: outputs match/],
];

for (const [what, text, message] of broken) {
  test(`a lesson with ${what} is refused with its line`, () => {
    assert.throws(() => parseLesson(text, 'x'), e => e instanceof LessonError && message.test(e.message));
  });
}

test('lessons are put in their order; two of one id or one order are refused', () => {
  const a = parseLesson(lessonText, 'a');
  const b = parseLesson(lessonText.replace('id: sums', 'id: first').replace('order: 3', 'order: 1').replace('id: named', 'id: other'), 'b');
  assert.deepEqual(orderLessons([a, b]).map(l => l.id), ['first', 'sums']);
  assert.throws(() => orderLessons([a, a]), /two lessons are called sums/);
  const c = parseLesson(lessonText.replace('id: sums', 'id: third').replace('id: named', 'id: x'), 'c');
  assert.throws(() => orderLessons([a, c]), /sums and third have the same order/);
});

const checks = [
  ['output == "a\\r\\n"', { kind: 'output', machines: ['t3', 'icode'], text: 'a\r\n' }],
  ['icode output contains "\\"x\\\\"', { kind: 'outputContains', machines: ['icode'], text: '"x\\' }],
  ['t3 status == 7', { kind: 'status', machines: ['t3'], status: 7 }],
  ['status == 0', { kind: 'status', machines: ['t3', 'icode'], status: 0 }],
  ['outputs differ', { kind: 'differ' }],
  ['listing has no Jmp', { kind: 'listing', atLeast: false, count: 0, op: 'Jmp' }],
  ['listing has at least 2 Set', { kind: 'listing', atLeast: true, count: 2, op: 'Set' }],
  ['jump Jz 2 to Ret0', { kind: 'jump', op: 'Jz', nth: 2, target: 'Ret0' }],
  ['assembly has 3 jal', { kind: 'assembly', atLeast: false, count: 3, mnemonic: 'jal' }],
  ['assembly contains "add  bp bp #5"', { kind: 'assemblyContains', text: 'add  bp bp #5' }],
  ['compile status == -1', { kind: 'compileStatus', status: -1 }],
  ['compile prints "syntax"', { kind: 'compilePrints', text: 'syntax' }],
];

test('each kind of check line is read', () => {
  for (const [line, want] of checks) assert.deepEqual(parseCheck(line), want, line);
});

test('check lines that name no opcode, no jump or a bad text are refused', () => {
  for (const line of ['listing has 2 Jump', 'jump Add 1 to Stop', 'jump Jz 0 to Stop', 'output == "a\\x"',
    'output == a', 'listing has at least no Set', 'assembly has 2 JAL']) {
    assert.throws(() => parseCheck(line, 'f', 4), e => e instanceof LessonError && e.message.startsWith('f:4: '), line);
  }
});

test('quoted texts, line lists', () => {
  assert.equal(unquote('"a\\tb\\n"'), 'a\tb\n');
  assert.equal(unquote('"a"b"'), null);
  assert.deepEqual(parseLines('1, 3-5,7'), [1, 3, 4, 5, 7]);
  assert.equal(parseLines('4-2'), null);
  assert.equal(parseLines('a'), null);
});

// A compile and two runs, as the page has them: the listing and assembly
// of a small if without else (written like the compiler's own).
const lst = '\n    1 Call 5 \n    4 Stop \n    5 Func 0 1 \n   10 Rval 1 \n   13 Jz 23 \n   16 Lit 1 \n   19 Print \n   20 Jmp 23 \n   23 Ret0 ';
const t3 = '.s\n rz 0\n.c \n   ;; ---- Call 5 \n   jal  rads label_5\n   trap  stop rz\n:label_5 \n   add  bp bp #2\n   ld   r1 @-1 bp\n   trap print r1\n   jr   rads\n\n.e \n';
const outcome = (t3out, icodeOut, t3status = 0, icodeStatus = 0) => ({
  compile: { status: 0, stdout: '', lst, t3 },
  runs: { t3: { output: t3out, status: t3status, steps: 9 }, icode: { output: icodeOut, status: icodeStatus, steps: 7 } },
});

test('the listing and assembly are read as the compiler writes them', () => {
  assert.deepEqual(listingInstructions(lst).slice(3, 5), [{ position: 10, op: 'Rval', operands: [1] }, { position: 13, op: 'Jz', operands: [23] }]);
  assert.deepEqual(assemblyMnemonics(t3), ['jal', 'trap', 'add', 'ld', 'trap', 'jr']);
});

const judged = [
  ['output == "1\\r\\n"', outcome('1\r\n', '1\r\n'), true, 'Both machines printed "1\\r\\n".'],
  ['output == "1\\r\\n"', outcome('1\r\n', '2\r\n'), false, 'The icode machine printed "2\\r\\n"; the task wants "1\\r\\n".'],
  ['t3 output contains "1"', outcome('21\r\n', ''), true, 'The target machine printed output containing "1".'],
  ['status == 0', outcome('', '', 0, 7), false, 'The icode machine ended with status 7; the task wants 0.'],
  ['outputs differ', outcome('2', '11', 0, 0), true, 'The target machine printed "2" (status 0), the icode machine "11" (status 0).'],
  ['outputs agree', outcome('2', '2', 0, 0), true, 'Both machines printed "2" and ended with status 0.'],
  ['outputs agree', outcome('2', '2', 0, 9), false, 'The target machine printed "2" (status 0), the icode machine "2" (status 9).'],
  ['listing has 1 Jz', outcome('', ''), true, 'In the listing, Jz appears once; the task wants it once.'],
  ['listing has no Jmp', outcome('', ''), false, 'In the listing, Jmp appears once; the task wants it not at all.'],
  ['listing has at least 2 Lit', outcome('', ''), false, 'In the listing, Lit appears once; the task wants it at least twice.'],
  ['listing has 0 Mul', outcome('', ''), true, 'In the listing, Mul does not appear; the task wants it not at all.'],
  ['jump Jz 1 to Ret0', outcome('', ''), true, 'The 1st Jz (at position 13) jumps to position 23, a Ret0.'],
  ['jump Call 1 to Stop', outcome('', ''), false, 'The 1st Call (at position 1) jumps to position 5, a Func; the task wants a Stop.'],
  ['jump Jz 2 to Ret0', outcome('', ''), false, 'The listing has only 1 Jz; the task looks at the 2nd.'],
  ['assembly has 2 trap', outcome('', ''), true, 'In the assembly, trap appears twice; the task wants it twice.'],
  ['assembly contains "add  bp bp #3"', outcome('', ''), false, 'The assembly does not contain "add  bp bp #3".'],
  ['compile status == 0', outcome('', ''), true, 'The compiler ended with status 0.'],
  ['compile prints "syntax"', outcome('', ''), false, 'The compiler printed nothing, not "syntax".'],
];

test('each check judged on an outcome, in words', () => {
  for (const [line, given, passed, says] of judged) {
    assert.deepEqual(judge(parseCheck(line), given), { passed, says }, line);
  }
});

test('a task passes when all its checks do; a program that did not compile fails it with the message', () => {
  const task = { checks: [parseCheck('output == "1\\r\\n"'), parseCheck('listing has 1 Jz')] };
  assert.equal(checkTask(task, outcome('1\r\n', '1\r\n')).passed, true);
  const half = checkTask(task, outcome('2\r\n', '2\r\n'));
  assert.deepEqual(half.results.map(r => r.passed), [false, true]);
  const failed = { compile: { status: -1, stdout: "line 2 near 'x' : syntax", lst: null, t3: null }, runs: null };
  assert.deepEqual(checkTask(task, failed), { passed: false, results: [{ passed: false, says: "The program did not compile; the compiler says: line 2 near 'x' : syntax." }] });
  const lexer = { checks: [parseCheck('compile prints "lex error"')] };
  failed.compile.stdout = 'lex error token length = 0';
  assert.equal(checkTask(lexer, failed).passed, true);
});

test('the Markdown of lessons as HTML', () => {
  const cases = [
    ['One\nline.\n\nTwo.', '<p>One line.</p>\n<p>Two.</p>'],
    ['Use `a < b` and **this** or *that*.', '<p>Use <code>a &lt; b</code> and <strong>this</strong> or <em>that</em>.</p>'],
    ['`*p` and 2 * 3 * 4', '<p><code>*p</code> and 2 * 3 * 4</p>'],
    ['## Head\n- one\n  more\n- two\nAfter', '<h3>Head</h3>\n<ul><li>one more</li><li>two</li></ul>\n<p>After</p>'],
    ['Text\n```\na <b>\n\n  c\n```\n', '<p>Text</p>\n<pre><code>a &lt;b&gt;\n\n  c</code></pre>'],
  ];
  for (const [text, html] of cases) assert.equal(markdownHtml(text), html, text);
});

test('the lesson field of the address, beside the others', () => {
  assert.equal(lessonOfLink('#code=YQ&lesson=while&step=3'), 'while');
  assert.equal(lessonOfLink('#code=YQ'), null);
  assert.equal(withLesson('#code=YQ&step=3', 'while'), '#code=YQ&lesson=while&step=3');
  assert.equal(withLesson('#lesson=a&code=YQ&bp=2', 'b'), '#code=YQ&lesson=b&bp=2');
  assert.equal(withLesson('#code=YQ&lesson=a&step=3', null), '#code=YQ&step=3');
});

test("the compile view's step in the address, beside the others", () => {
  for (const [hash, step] of [['#lesson=while&compile=138&step=19', 138], ['#compile=0', 0], ['#lesson=while', null], ['#compile=x1', null], ['#compile=', null]]) {
    assert.equal(compileOfLink(hash), step, hash);
  }
  assert.equal(withCompile('#code=YQ&lesson=while&step=3', 138), '#code=YQ&lesson=while&compile=138&step=3');
  assert.equal(withCompile('#lesson=while&compile=5&bp=2', 7), '#lesson=while&compile=7&bp=2');
  assert.equal(withCompile('#lesson=while&compile=5&step=3', null), '#lesson=while&step=3');
});

test('the stored progress, whatever the storage holds', () => {
  const storage = value => ({ getItem: () => value });
  assert.deepEqual(readProgress(storage('{"passed":["a",3,"b"],"last":"x"}')), { passed: ['a', 'b'], last: 'x' });
  assert.deepEqual(readProgress(storage(null)), { passed: [], last: null });
  assert.deepEqual(readProgress(storage('{not json')), { passed: [], last: null });
  assert.deepEqual(readProgress(storage('[1]')), { passed: [], last: null });
  assert.deepEqual(readProgress({ getItem() { throw new Error('off'); } }), { passed: [], last: null });
});
