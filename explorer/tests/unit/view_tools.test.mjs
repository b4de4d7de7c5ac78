// The pure parts of the views' tools and of the mark's words: which lines
// the filter leaves out, the targets of calls and jumps and where they
// lead, search over rows, and the words of a mark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  filteredOut, labelsOf, listingTarget, assemblyTarget, withTarget, plainText, findRows, stepMatch, definitionOf,
} from '../../src/view_tools.js';
import { markOf, tokenBefore } from '../../src/mark_words.js';

test('the filter leaves out the ";; ----" comments and the labels, not instructions with a comment', () => {
  const cases = [
    ['   ;; ---- Lit 1 ', true], ['   ;; ---- 2:   i = 0;', true], ['   ;; ---- save regs', true], [':label_17 ', true],
    ['   ld sp #1000 ;; initialise sp', false], ['   jmp  ge label_55', false], ['.c ', false], [' rz 0', false],
  ];
  for (const [text, out] of cases) assert.equal(filteredOut(text), out, text);
});

test('targets: a listing line\'s position operand when its opcode takes one', () => {
  const cases = [
    ['   13 Call 0 ', { token: '0', position: 0 }], ['   24 Jz 55 ', { token: '55', position: 55 }],
    ['   52 Jmp 17 ', { token: '17', position: 17 }], ['   10 Lit 5 ', null], ['   10 Lval 1 ', null],
    ['    5 Func 0 1 ', null], ['   40 Print ', null], ['', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(listingTarget(text), want, text);
});

test('targets: an assembly instruction\'s last word when it is a label the assembly defines', () => {
  const t3 = ['   jal  rads label_5', ':label_5 ', '   jmp  ge label_55', ':label_55 ', '   jr   rads',
    '   ;; ---- Jz 55', '   jal  rads label_0', '   jmp always label_5 ;; again'];
  const labels = labelsOf(t3);
  assert.deepEqual([...labels], [['label_5', 1], ['label_55', 3]]);
  assert.deepEqual(t3.map(text => assemblyTarget(text, labels)?.label ?? null),
    ['label_5', null, 'label_55', null, null, null, null, 'label_5']);
});

test('a target is a link in its row\'s html: the last occurrence of its token', () => {
  assert.equal(withTarget('   5 <span class="op">Call</span> 5 ', '5', 'go to position 5'),
    '   5 <span class="op">Call</span> <span class="goto" title="go to position 5">5</span> ');
});

test('where a target leads: its listing line, or the first assembly line shown from its label on', () => {
  const lines = [
    { from: 'lst', at: 0, position: 1 }, { from: 'lst', at: 1, position: 5 },
    { from: 't3', at: 4, position: 5 }, { from: 't3', at: 9, position: 17 }, { from: 't3', at: 7, position: 10 },
  ];
  const labels = new Map([['label_5', 3], ['label_9', 9], ['label_99', 12]]);
  assert.equal(definitionOf(lines, { position: 5 }, labels), 2);
  assert.equal(definitionOf(lines, { position: 8 }, labels), 0);
  // The label's own line (at 3) is filtered out: the first shown after it.
  assert.equal(definitionOf(lines, { label: 'label_5' }, labels), 3);
  assert.equal(definitionOf(lines, { label: 'label_9' }, labels), 4);
  assert.equal(definitionOf(lines, { label: 'label_99' }, labels), 0);
  assert.equal(definitionOf(lines, { label: 'nowhere' }, labels), 0);
});

test('search: every row that holds the text, ignoring case; next and previous wrap around', () => {
  const rows = ['    1 Call 5 ', '    4 Stop ', '    5 Func 0 1 ', '   13 call 5 ', 'x < y &amp;'];
  assert.deepEqual(findRows(rows, 'CALL 5'), [1, 4]);
  assert.deepEqual(findRows(rows, ''), []);
  assert.deepEqual(findRows(rows, 'nothing'), []);
  const found = [3, 8, 20];
  const cases = [[0, true, 0], [3, true, 1], [20, true, 0], [25, true, 0], [0, false, 2], [3, false, 2], [9, false, 1], [20, false, 1]];
  for (const [cursor, forward, want] of cases) assert.equal(stepMatch(found, cursor, forward), want, `${cursor} ${forward}`);
  assert.equal(stepMatch([], 1, true), -1);
});

test('search reads the text a row shows: its tag and text, or its html without tags', () => {
  assert.equal(plainText({ tag: 'asm   ', text: '   jr rads' }), 'asm      jr rads');
  assert.equal(plainText({ html: '<span class="tag">   3  </span>if (a &lt; b &amp;&amp; c)' }), '   3  if (a < b && c)');
  assert.equal(plainText({ format: () => '0010  05 00 0C   <span class="op">Call</span> 12' }), '0010  05 00 0C   Call 12');
});

test('the words of a mark: where the token belongs and where the compiler noticed it', () => {
  const lines = ['main(){x = 1', '', '// c', 'print(x);}'];
  const of = (stdout, errorMark) => markOf({ stdout, errorMark }, n => lines[n - 1]);
  assert.deepEqual(of("line 4 near '1' : missing tkSEMICOLON\n", { kind: 'expectedAfterPrevious', line: 1, column: 13, length: 0 }), {
    line: 1, column: 13, text: 'The compiler noticed this on line 4, where the next token stands; the ";" belongs on line 1, after `1`.',
  });
  assert.equal(of("line 1 near 'x' : missing tkIDENTIFIER\n", { kind: 'expectedAfterPrevious', line: 1, column: 11, length: 0 }).text,
    'A name belongs on line 1, after `=`, where the mark stands.');
  assert.equal(of("line 1 near 'x' : missing tkWHAT\n", { kind: 'expectedAfterPrevious', line: 1, column: 9, length: 0 }).text,
    'The missing token belongs on line 1, after `x`, where the mark stands.');
  assert.equal(of('lex error token length = 0\n', { kind: 'atToken', line: 4, column: 7, length: 1 }).text,
    'The compiler stopped at the token marked on line 4, column 7.');
  assert.equal(of('', null), null);
});

test('the token before a mark: a name, number, string end or one character; long ones cut', () => {
  const cases = [['  x = 1', '1'], ['  if (x  ', 'x'], ['main(){x=1;', ';'], ['  print("ab', '"ab'], ['  n = foo_2', 'foo_2'],
    [`  ${'y'.repeat(30)}`, `…${'y'.repeat(20)}`], ['   ', '']];
  for (const [before, want] of cases) assert.equal(tokenBefore(before), want, before);
});
