// The views' lines: text split into lines, opcodes marked for the
// reference, and each line tied to its code position and source line
// through a result's tables (a hand-made result of a three-line program).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { splitLines, listingHtml, assemblyHtml, colourClass } from '../../src/views.js';
import { escapeHtml } from '../../src/html.js';
import { sourceLineOf, positionsOfLines, listingLines, assemblyLines, objectViewLines, interleavedLines } from '../../src/view_lines.js';
import * as reference from '../../src/reference.js';

test('splitLines: "\\n" ends a line, a final one starts none', () => {
  const cases = [['', []], ['a', ['a']], ['a\n', ['a']], ['a\n\n', ['a', '']], ['\n', ['']], ['a\r\nb', ['a\r', 'b']]];
  for (const [text, want] of cases) assert.deepEqual(splitLines(text), want, JSON.stringify(text));
});

test('colours: eight, by source line; none for no line', () => {
  assert.deepEqual([1, 7, 8, 9, 16, 0].map(colourClass), ['src1', 'src7', 'src0', 'src1', 'src0', '']);
});

const op = (name, doc) => `<span class="op" data-doc="${escapeHtml(doc)}">${name}</span>`;

test('a listing line marks its opcode', () => {
  assert.equal(listingHtml('   36 Call 5 '), `   36 ${op('Call', reference.icode.Call)} 5 `);
  assert.equal(listingHtml('    4 Stop '), `    4 ${op('Stop', reference.icode.Stop)} `);
  assert.equal(listingHtml(''), '');
  assert.equal(listingHtml('a < b'), 'a &lt; b');
});

test('an assembly line marks its mnemonic, a jump its condition, and directives', () => {
  const t = reference.target;
  const cases = [
    ['   ld   r1 @-1 bp', `   ${op('ld', t.ld)}   r1 @-1 bp`],
    ['   jmp  ge label_24', `   ${op('jmp', t.jmp)}  ${op('ge', t.ge)} label_24`],
    // Only a jump's second word is a condition: "stop" is a trap's name.
    ['   trap  stop rz', `   ${op('trap', t.trap)}  stop rz`],
    ['.c ', `${op('.c', t['.c'])} `],
    ['   ;; ---- Lit 2 ', '   ;; ---- Lit 2 '],
    [' rz 0', ' rz 0'],
    [':label_5 ', ':label_5 '],
    ['   ;; ---- 2:   if (a < 2) return 1;', '   ;; ---- 2:   if (a &lt; 2) return 1;'],
  ];
  for (const [text, want] of cases) assert.equal(assemblyHtml(text), want, text);
});

// main() {        line 1: Func at 5
//   print(1);     line 2: Lit 1 at 10, Print at 13
// }               line 3: Ret0 at 14
// The start-up code (Call 5 at 1, Stop at 4) is tabled under line 1 here,
// yet comes from no line.
const source = 'main() {\n  print(1);\n}\n';
const raw = {
  lineOfPosition: [0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3],
  lst: '\n    1 Call 5 \n    4 Stop \n    5 Func 0 0 \n   10 Lit 1 \n   13 Print \n   14 Ret0 ',
  lstPositions: [-1, 1, 4, 5, 10, 13, 14],
  t3: '.c \n   jal  rads label_5\n   trap  stop rz\n:label_5 \n   ld   r1 #1\n   trap  print r1\n   jr   rads\n',
  t3Positions: [-1, 1, 4, 5, 10, 13, 14],
  out: String.fromCharCode(0x2d, 0xef, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x0a, 0, 5, 0x0f, 0x0b, 0, 0, 0, 0, 0x00, 0, 1, 0x1e, 0x0d),
};

test('source lines of code positions: none for the start-up code', () => {
  assert.deepEqual([0, 1, 4, 5, 9, 10, 14, 15, -1].map(p => sourceLineOf(raw, p)), [0, 0, 0, 1, 1, 2, 3, 0, 0]);
  assert.deepEqual(positionsOfLines(raw), new Map([[1, new Set([5, 6, 7, 8, 9])], [2, new Set([10, 11, 12, 13])], [3, new Set([14])]]));
});

const summary = lines => lines.map(l => [l.position, l.source]);

test('each view line carries its position and source line', () => {
  const expected = [[-1, 0], [1, 0], [4, 0], [5, 1], [10, 2], [13, 2], [14, 3]];
  assert.deepEqual(summary(listingLines(raw)), expected);
  assert.deepEqual(summary(assemblyLines(raw)), expected);
  assert.deepEqual(summary(objectViewLines(raw)), [...Array(8).fill([-1, 0]), [1, 0], [4, 0], [5, 1], [10, 2], [13, 2], [14, 3]]);
  assert.deepEqual(objectViewLines({ ...raw, out: null }), []);
});

test('the code generator\'s complaints are the assembly\'s problem lines', () => {
  const t3 = 'ld r1 #1\nzstack underflow\nztack overflow\nERR: unknown opcode 12\n;; zstack underflow\n';
  const lines = assemblyLines({ ...raw, t3, t3Positions: [10, 10, 10, 13, 13] });
  assert.deepEqual(lines.map(l => l.problem), [false, true, true, true, false]);
});

test('the interleaved view: start-up code, then each source line with its icode and assembly', () => {
  const rows = interleavedLines(source, listingLines(raw), assemblyLines(raw)).map(l =>
    (l.kind === 'source' ? `source ${l.source}` : l.tag ? `${l.tag.trim()} ${l.text.trim()}` : l.html));
  assert.deepEqual(rows, [
    '<span class="tag">(start-up code)</span>',
    'icode 1 Call 5', 'icode 4 Stop', 'asm jal  rads label_5', 'asm trap  stop rz',
    'source 1', 'icode 5 Func 0 0', 'asm :label_5',
    'source 2', 'icode 10 Lit 1', 'icode 13 Print', 'asm ld   r1 #1', 'asm trap  print r1',
    'source 3', 'icode 14 Ret0', 'asm jr   rads',
  ]);
});
