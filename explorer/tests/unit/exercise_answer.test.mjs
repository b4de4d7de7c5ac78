// The exercise pane's pure parts: the "exercise=" field of the address, and
// what the page makes of the checker module's answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exerciseOfLink, withExerciseLink, publicAnswer, machineWords, summary } from '../../src/exercise/answer.js';
import { readLink } from '../../src/link.js';

const bytes = text => new Uint8Array(Buffer.from(text, 'latin1'));

test('the exercise field holds the bytes in base64url and keeps the other fields', () => {
  const json = bytes('{"title": "é?>", "x": "\xff\x00"}');
  const b64 = Buffer.from(json).toString('base64url');
  const cases = [
    ['', `#exercise=${b64}`],
    ['#code=YQ&step=3', `#code=YQ&step=3&exercise=${b64}`],
    ['#exercise=AAAA&code=YQ', `#exercise=${b64}&code=YQ`],
  ];
  for (const [hash, written] of cases) {
    assert.equal(withExerciseLink(hash, json), written);
    assert.deepEqual(exerciseOfLink(written), json);
    assert.equal(readLink(written).code, readLink(hash).code);
  }
  for (const hash of ['', '#code=YQ', '#exercise=a', '#exercise=**']) assert.equal(exerciseOfLink(hash), null, hash);
});

const run = (fields = {}) => ({ ran: true, passed: false, status: 0, words: '', ...fields });

test('a machine\'s run in words', () => {
  const cases = [
    [{ ran: false, passed: false, status: 0, words: '' }, 'not run'],
    [run({ passed: true, output: '1' }), 'passed'],
    [run({ status: 5, words: 'division by zero' }), 'division by zero'],
    [run({ output: '12', difference: 2 }), 'the output differs from byte 2'],
    [run(), 'the output differs'],
  ];
  for (const [r, words] of cases) assert.equal(machineWords(r), words);
});

test('the public answer keeps what the module gave of each case, and the summary counts them', () => {
  const raw = {
    passed: false, score: 1, maxScore: 3, title: 't', text: '', starter: '',
    cases: [
      { name: 'a', hidden: false, passed: true, score: 1, maxScore: 1, failure: '', main: 'm', expected: '1',
        t3: run({ passed: true, output: '1' }), icode: run({ passed: true, output: '1' }) },
      { name: 'b', hidden: true, passed: false, score: 0, maxScore: 2, failure: 'does not print the expected output',
        t3: run(), icode: run() },
    ],
  };
  assert.deepEqual(publicAnswer(raw), {
    passed: false,
    cases: [
      { name: 'a', hidden: false, passed: true, failure: '', t3: { status: 0, output: '1' }, icode: { status: 0, output: '1' } },
      { name: 'b', hidden: true, passed: false, failure: 'does not print the expected output', t3: { status: 0 }, icode: { status: 0 } },
    ],
  });
  assert.equal(summary(raw), '1 of 2 cases passed, score 1 of 3.');
  assert.equal(summary({ ...raw, reason: 'does not compile: line 1 near x' }), 'No case ran: the program does not compile: line 1 near x.');
  assert.deepEqual(publicAnswer({ error: 'line 1, column 2: bad' }), { passed: false, error: 'line 1, column 2: bad', cases: [] });
});
