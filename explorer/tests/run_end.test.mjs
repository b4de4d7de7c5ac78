// Runs to the end in the page against the real run tools: for every program
// of examples/ (and a few that fail or stop at the step limit),
// window.explorer.runToEnd gives the output, the exit status and the
// instruction count that t3run and icoderun print with --stats; and each
// machine error is shown in the panel with the tool's own message, at its
// line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, root } from './browser.mjs';
import { cliRun, fragmentOf, openProgram, press, shown, markedLines } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const examples = fs.readdirSync(path.join(root, 'examples')).filter(f => f.endsWith('.c')).sort();

for (const name of examples) {
  test(`examples/${name}: runToEnd equals t3run and icoderun`, async () => {
    const source = fs.readFileSync(path.join(root, 'examples', name), 'latin1');
    const expected = cliRun(source);
    const { page, problems } = await openProgram(browser, source);
    const got = await page.evaluate(() => window.explorer.runToEnd());
    for (const kind of ['t3', 'icode']) {
      const { output, status, steps } = expected[kind];
      assert.deepEqual(got[kind], { output, status, steps }, kind);
    }
    assert.equal(got.t3.output, fs.readFileSync(path.join(root, 'examples', name.replace(/\.c$/, '.expected')), 'latin1'));
    assert.deepEqual(problems, []);
    await page.close();
  });
}

// Programs that end with an error, and the step limit given to runToEnd.
const failing = [
  { title: 'division by zero', source: 'main() {\n  x = 0;\n  print(7 / x);\n}\n', line: 3, words: ['division by zero on line 3'] },
  { title: 'an address outside memory', source: 'main() {\n  p = 0 - 5;\n  print(*p);\n}\n', line: 3, words: ['a memory address outside memory on line 3'] },
  { title: 'a call of a function never defined', source: 'main() {\n  print(1);\n  g(2);\n}\n', line: 3,
    words: ['a jump to an undefined label / a call of a function never defined on line 3'] },
  { title: 'a pop from an empty stack (the simulator refuses the file)', source: 'f() { }\nmain() { print(1); y = f(); print(2); }\n', line: 2,
    words: ['a line of the assembly text cannot be read', 'a value was taken from the empty operand stack on line 2'] },
  { title: 'the step limit', source: 'main() {\n  while (1) { x = x + 1; }\n}\n', line: 2, steps: 1000 },
];

for (const c of failing) {
  test(`runToEnd and the panel on ${c.title}`, async () => {
    const { page, problems } = await openProgram(browser, c.source);
    const expected = cliRun(c.source, c.steps);
    const got = await page.evaluate(s => window.explorer.runToEnd(s), c.steps);
    for (const kind of ['t3', 'icode']) {
      const { output, status, steps } = expected[kind];
      assert.deepEqual(got[kind], { output, status, steps }, kind);
    }
    if (c.steps === undefined) {
      // The panel's run (F5) stops at the error with the tool's message.
      await press(page, 'F5');
      for (const kind of ['t3', 'icode']) {
        const s = await shown(page, kind);
        assert.equal(s.error, expected[kind].error, kind);
        // Each end in words, on the line where it happened.
        const words = c.words[kind === 't3' ? 0 : c.words.length - 1];
        assert.equal(s.status, `error, status ${expected[kind].status}: ${words}`, kind);
        assert.equal(s.output, expected[kind].output.replace(/\r\n/g, '\n'), kind);
      }
      const icode = await shown(page, 'icode');
      assert.equal(icode.line, c.line, 'the icode machine stops at the line of the error');
      assert.ok((await markedLines(page, 'run-error')).includes(c.line));
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('the panel runs to the default step limit with the tools\' message', async () => {
  const source = 'main() {\n  while (1) { }\n}\n';
  const expected = cliRun(source);
  const { page } = await openProgram(browser, source);
  await press(page, 'F5');
  for (const kind of ['t3', 'icode']) {
    const s = await shown(page, kind);
    assert.equal(s.error, expected[kind].error, kind);
    assert.equal(s.stats.instructions, 50000000, kind);
    assert.equal(s.line, 2, kind);
  }
  await page.close();
});

test('a program that does not compile has nothing to run; runToEnd says so', async () => {
  const { page } = await openPage(browser, fragmentOf('main() { print(1; }\n'));
  await page.waitForFunction(() => window.explorer.run);
  assert.equal(await page.$eval('[data-run-status]', el => el.textContent), 'the program did not compile: nothing to run');
  await assert.rejects(page.evaluate(() => window.explorer.runToEnd()), /no program/);
  await page.close();
});

test('runToEnd(0) runs without a limit, as --steps 0 does; a step count that is no whole number is refused', async () => {
  const source = fs.readFileSync(path.join(root, 'examples', 'primes.c'), 'latin1');
  const expected = cliRun(source, 0);
  const { page } = await openProgram(browser, source);
  const got = await page.evaluate(() => window.explorer.runToEnd(0));
  for (const kind of ['t3', 'icode']) {
    const { output, status, steps } = expected[kind];
    assert.deepEqual(got[kind], { output, status, steps }, kind);
  }
  for (const bad of [-1, 2.5, '100']) {
    await assert.rejects(page.evaluate(s => window.explorer.runToEnd(s), bad), /whole number/);
  }
  await page.close();
});
