// The run view's hooks and the two machines driven together:
// window.explorer.where() against the panel and the run tools' --stats, a
// runToEnd that never ends given up for a new one or a new program, and
// next line with both machines keeping them on the same line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, root } from './browser.mjs';
import { cliRun, openProgram, press, shown } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const forever = 'main() {\n  x = 0;\n  while (1) { x = x + 1; }\n}\n';
const factorial = fs.readFileSync(path.join(root, 'examples', 'factorial.c'), 'latin1');

const where = page => page.evaluate(() => window.explorer.where());

test('where() says where each machine stands: the start, a pause (no end), the end', async () => {
  const { page, problems } = await openProgram(browser, factorial);
  const start = { step: 0, line: null, depth: 0, status: null };
  assert.deepEqual(await where(page), { t3: start, icode: start }, 'the start-up code has no line');
  // The first line is main's own (line 7, its Func): one call active,
  // nothing ended.
  await press(page, 'F8');
  const first = await where(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(first[kind].line, 7, kind);
    assert.equal(first[kind].depth, 1, kind);
    assert.equal(first[kind].status, null, kind);
    assert.equal(first[kind].step, (await shown(page, kind)).steps, `${kind}: the step the panel shows`);
  }
  await press(page, 'F5');
  const end = await where(page);
  const expected = cliRun(factorial);
  for (const kind of ['t3', 'icode']) {
    assert.deepEqual(end[kind], { step: expected[kind].steps, line: null, depth: 0, status: 0 }, kind);
  }
  assert.deepEqual(problems, []);
  await page.close();

  const { page: second } = await openProgram(browser, forever);
  await second.keyboard.press('F5');
  await second.waitForFunction(() => document.querySelector('.run-panel').dataset.running === 'true');
  await new Promise(r => setTimeout(r, 200));
  await press(second, 'F6');
  const paused = await where(second);
  for (const kind of ['t3', 'icode']) {
    assert.equal(paused[kind].status, null, `${kind}: a pause is no end`);
    assert.ok(paused[kind].step > 0, kind);
    assert.equal(paused[kind].step, (await shown(second, kind)).steps, kind);
    assert.equal(paused[kind].depth, 1, kind);
  }
  await second.close();
});

test('at the step limit the step counter, where() and --stats all say 50000000', async () => {
  const source = 'main() {\n  while (1) { }\n}\n';
  const { page } = await openProgram(browser, source);
  await press(page, 'F5');
  const w = await where(page);
  for (const kind of ['t3', 'icode']) {
    const s = await shown(page, kind);
    assert.equal(s.steps, 50000000, `${kind}: the counter`);
    assert.equal(s.status, 'error, status 8: did not end within 50000000 steps: an endless loop?', kind);
    assert.deepEqual(w[kind], { step: 50000000, line: 2, depth: 1, status: 8 }, kind);
  }
  assert.match(await page.$eval('[data-run-status]', el => el.textContent), /target: step 50000000, error 8; icode: step 50000000, error 8/);
  await page.close();
});

test('a runToEnd that never ends gives way to a later one and to a new program', async () => {
  const { page, problems } = await openProgram(browser, forever);
  const expected = cliRun(forever, 1000);
  // The first call runs without a limit; the second cancels it.
  const results = await page.evaluate(async () => {
    const endless = window.explorer.runToEnd(0).then(() => 'resolved', e => e.message);
    await new Promise(r => setTimeout(r, 300));
    const limited = await window.explorer.runToEnd(1000);
    return { endless: await endless, limited };
  });
  assert.match(results.endless, /cancelled/);
  for (const kind of ['t3', 'icode']) {
    const { output, status, steps } = expected[kind];
    assert.deepEqual(results.limited[kind], { output, status, steps }, kind);
  }
  // A new program cancels one under way; the next call runs the new one.
  await page.evaluate(() => { window.endless = window.explorer.runToEnd(0).then(() => 'resolved', e => e.message); });
  await new Promise(r => setTimeout(r, 300));
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.keyboard.type('g() { }\n');
  await page.waitForFunction(n => window.explorer.compiles > n, {}, count);
  assert.match(await page.evaluate(() => window.endless), /cancelled/);
  const again = await page.evaluate(() => window.explorer.runToEnd(500));
  assert.deepEqual([again.t3.steps, again.t3.status, again.icode.steps, again.icode.status], [500, 8, 500, 8]);
  // The machines of the view were not held up by any of it.
  await press(page, 'F7');
  assert.equal((await shown(page, 't3')).steps, 1);
  assert.deepEqual(problems, []);
  await page.close();
});

test('next line on both machines keeps them on the same line; step out then leaves the call only', async () => {
  const { page, problems } = await openProgram(browser, factorial);
  const full = cliRun(factorial);
  // main (line 7, its Func), i = 1, the loop's test, the print, then
  // fact(1) at its Func (line 2).
  const lines = [[7, 1], [8, 1], [9, 1], [10, 1], [2, 2]];
  for (const [i, [line, depth]] of lines.entries()) {
    await press(page, 'F8');
    const w = await where(page);
    assert.deepEqual([w.t3.line, w.t3.depth], [line, depth], `press ${i + 1}: the target`);
    assert.deepEqual([w.icode.line, w.icode.depth], [line, depth], `press ${i + 1}: the icode machine`);
    assert.equal((await shown(page, 't3')).output, (await shown(page, 'icode')).output, `press ${i + 1}: the same output`);
  }
  await press(page, 'F11');
  const out = await where(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(out[kind].status, null, `${kind}: still running`);
    assert.equal(out[kind].depth, 1, `${kind}: back in main`);
    assert.equal(out[kind].line, 10, `${kind}: on the line of the call`);
    assert.ok(out[kind].step < full[kind].steps / 4, `${kind}: far from the end`);
  }
  assert.equal((await shown(page, 't3')).output, (await shown(page, 'icode')).output);
  assert.doesNotMatch(await page.$eval('[data-run-status]', el => el.textContent), /not in step/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('where the two translations part, the status says which machine the view follows', async () => {
  // The target reads g after side() has changed it, the icode machine before.
  const source = 'g;\nside() { g = 10; return 1; }\nmain() {\n  g = 1;\n  print(g + side(), "\\n");\n  print(5);\n}\n';
  const cli = cliRun(source);
  assert.deepEqual([cli.t3.output, cli.icode.output], ['11\r\n5', '2\r\n5']);
  const { page } = await openProgram(browser, source);
  const text = () => page.$eval('[data-run-status]', el => el.textContent);
  assert.doesNotMatch(await text(), /not in step/);
  await press(page, 'F5');
  const w = await where(page);
  assert.equal(w.icode.status, 0, 'the icode machine leads, to its end');
  assert.match(await text(), /not in step: following the icode machine$/);
  await page.close();
});
