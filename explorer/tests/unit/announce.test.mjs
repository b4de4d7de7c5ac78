// What the live region is given: a compile's outcome in one sentence, said
// once the outcomes of typing have come to rest, and only when it changed.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { Announcer } from '../../src/announce.js';
import { summary } from '../../src/messages.js';

test('an outcome in one sentence', () => {
  const cases = [
    [{ status: 0, stdout: '', problems: [] }, 'Compiler status 0.'],
    [{ status: -1, stdout: "line 2 near 'x' : syntax\n", problems: [] }, "Compiler status -1: line 2 near 'x' : syntax."],
    [{ status: 0, stdout: '', problems: [{ position: 9, text: 'a' }] }, 'Compiler status 0; 1 code generator problem.'],
    [{ status: 0, stdout: '\n', problems: [{ position: 9, text: 'a' }, { position: 12, text: 'b' }] },
      'Compiler status 0; 2 code generator problems.'],
  ];
  for (const [raw, said] of cases) assert.equal(summary(raw), said);
});

test('only the last of a burst is said, and not again while it stays', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const said = [];
    const announcer = new Announcer(700, text => said.push(text));
    const steps = [
      // [time to let pass, outcome or null, what has been said by then]
      [0, 'status 0', []],
      [700, null, ['status 0']],
      [0, 'error a', ['status 0']],
      [300, 'status 0', ['status 0']],
      [300, 'error b', ['status 0']],
      [699, null, ['status 0']],
      [1, null, ['status 0', 'error b']],
      [0, 'error b', ['status 0', 'error b']],
      [5000, null, ['status 0', 'error b']],
      [0, 'status 0', ['status 0', 'error b']],
      [700, null, ['status 0', 'error b', 'status 0']],
    ];
    for (const [ms, outcome, expected] of steps) {
      mock.timers.tick(ms);
      if (outcome) announcer.say(outcome);
      assert.deepEqual(said, expected);
    }
  } finally {
    mock.timers.reset();
  }
});
