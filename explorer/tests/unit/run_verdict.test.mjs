// The verdict on the two runs to the end, and each end in words; the rows
// of the listing and the assembly that belong to a source line; the time
// line's seek on two machines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { endWords, verdictOf } from '../../src/run/ending.js';
import { rowSourceLine, viewBreakpointRows } from '../../src/run/view_breakpoints.js';
import { seekTicks } from '../../src/run/timeline.js';

// An end as the runs report it: status, steps, line, frame pointer.
const end = (output, status = 0, more = {}) => ({ output, status, steps: 100, line: 0, bp: 3000, ...more });

test('each end in words, with its line, and the recursion that ran past memory', () => {
  const cases = [
    [end('', 0), 't3', 'ended with status 0'],
    [end('', 6, { line: 4 }), 'icode', 'stopped: division by zero on line 4'],
    [end('', 7, { line: 3 }), 'icode', 'stopped: a memory address outside memory on line 3'],
    // The frames filled memory.
    [end('', 7, { line: 1, bp: 65530 }), 'icode', 'stopped: a memory address outside memory on line 1: a recursion that does not end?'],
    // The target's save stack reached the globals before it failed.
    [end('', 7, { line: 1, maxSp: 2001 }), 't3', 'stopped: a memory address outside memory on line 1: a recursion that does not end?'],
    [end('', 7, { line: 1, maxSp: 2000 }), 't3', 'stopped: a memory address outside memory on line 1'],
    [end('', 8, { steps: 50000000, line: 2 }), 't3', 'did not end within 50000000 steps: an endless loop?'],
    [end('', 5), 'icode', 'stopped: a jump to an undefined label / a call of a function never defined'],
    [end('', -1), 't3', null],
  ];
  for (const [e, kind, words] of cases) assert.equal(endWords(e, kind), words, JSON.stringify(e));
});

test('the verdict: same, differ only where they printed different things, endless, error', () => {
  const cases = [
    ['both end and print the same', end('9\r\n'), end('9\r\n'), 'same',
      'Both machines print the same (3 bytes) and end with status 0.'],
    ['both end, one printed more', end('12'), end('1'), 'differ',
      'The machines disagree: their outputs differ from byte 1.'],
    ['different bytes before either stopped', end('ab', 7, { line: 2 }), end('ax', 7, { line: 2 }), 'differ',
      'The machines disagree: their outputs differ from byte 1. Both machines stopped: a memory address outside memory on line 2.'],
    ['both fail the same way', end('a', 6, { line: 4 }), end('a', 6, { line: 4 }), 'error',
      'Both machines stopped: division by zero on line 4. Both printed the same (1 byte).'],
    // One stopped early: the outputs are compared as far as the shorter goes.
    ['one fails, the other ends', end('', 3), end('1', 0), 'error',
      'The target machine stopped: a line of the assembly text cannot be read; the icode machine ended with status 0. ' +
      'Both printed the same as far as the shorter output goes (0 bytes).'],
    ['both reach the step limit having printed different amounts', end('xxxx', 8, { steps: 50000000 }), end('xx', 8, { steps: 50000000 }), 'endless',
      'Both machines did not end within 50000000 steps: an endless loop? Both printed the same as far as the shorter output goes (2 bytes).'],
    ['one reaches the limit, the other fails', end('', 8, { steps: 50000000 }), end('', 7, { line: 1, bp: 65535 }), 'endless',
      'The target machine did not end within 50000000 steps: an endless loop?; the icode machine stopped: ' +
      'a memory address outside memory on line 1: a recursion that does not end? Both printed the same (0 bytes).'],
  ];
  for (const [what, t3, icode, kind, text] of cases) {
    const v = verdictOf({ t3, icode });
    assert.deepEqual([v.kind, v.text], [kind, text], what);
  }
  assert.deepEqual(verdictOf({ t3: end('12'), icode: end('1') }).diff, { at: 1, t3: '12', icode: '1' });
});

// A compile of two lines: line 1 at positions 5-6, line 2 at 7-9; the
// listing's rows hold positions 0 (a heading), 5, 7, 8; the target's
// instructions 0-3 stand on .t3 lines 3, 4, 6, 7.
const program = {
  raw: { lstPositions: [0, 5, 7, 8], lineOfPosition: [0, 0, 0, 0, 0, 1, 1, 2, 2, 2] },
  places: { t3: { lines: [0, 1, 2, 2], fileLines: [3, 4, 6, 7], positions: [] } },
};

test("a row's source line, and the rows that show a line's breakpoint", () => {
  assert.deepEqual([1, 2, 3, 4].map(n => rowSourceLine(program, 'lst', n)), [0, 1, 2, 2]);
  assert.deepEqual([3, 4, 5, 6, 7].map(n => rowSourceLine(program, 't3', n)), [0, 1, 0, 2, 2]);
  assert.deepEqual(viewBreakpointRows(program, [2]), { lst: [3], t3: [6] });
  assert.deepEqual(viewBreakpointRows(program, [1, 2]), { lst: [2, 3], t3: [4, 6] });
  assert.deepEqual(viewBreakpointRows({ raw: {}, places: null }, [1]), { lst: [], t3: [] });
});

test('the time line seeks the second machine to the same share of its steps', () => {
  assert.deepEqual(seekTicks(50, [100, 40]), [50, 20]);
  assert.deepEqual(seekTicks(7, [7]), [7]);
  assert.deepEqual(seekTicks(0, [0, 0]), [0, 0]);
});
