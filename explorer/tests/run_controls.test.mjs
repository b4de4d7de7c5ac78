// The controls that stop at a place: breakpoints set by clicking the
// gutter (and run back to them), run to the cursor, step over and out and
// back out of a call; and a program that runs forever can be paused while
// the page goes on answering.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { openProgram, press, shown, squares } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const program = squares;

async function lineBox(page, line) {
  return page.evaluate(n => {
    const el = document.querySelectorAll('.cm-content .cm-line')[n - 1];
    const r = el.getBoundingClientRect();
    const g = document.querySelector('.cm-breakpoint-gutter').getBoundingClientRect();
    return { x: r.left + 20, y: r.top + r.height / 2, gutterX: g.left + g.width / 2 };
  }, line);
}

async function clickGutter(page, line) {
  const box = await lineBox(page, line);
  await page.mouse.click(box.gutterX, box.y);
}

async function putCursor(page, line) {
  const box = await lineBox(page, line);
  await page.mouse.click(box.x, box.y);
}

async function both(page) {
  return { t3: await shown(page, 't3'), icode: await shown(page, 'icode') };
}

function vars(frame) {
  return Object.fromEntries(Object.entries(frame.vars).map(([k, v]) => [k, v.value]));
}

test('breakpoints from the gutter stop both machines there, and run back to them', async () => {
  const { page, problems } = await openProgram(browser, program);
  await clickGutter(page, 3);
  assert.match(await page.evaluate(() => location.hash), /&bp=3$/);
  const seen = [];
  for (let i = 0; i < 2; ++i) {
    await press(page, 'F5');
    const s = await both(page);
    for (const kind of ['t3', 'icode']) {
      assert.equal(s[kind].line, 3, kind);
      assert.equal(s[kind].frames[0].name, 'sq', kind);
    }
    assert.deepEqual(vars(s.t3.frames[0]), vars(s.icode.frames[0]));
    seen.push(vars(s.t3.frames[0]));
  }
  assert.deepEqual(seen, [{ n: 3, r: 9 }, { n: 9, r: 81 }]);
  await press(page, 'F5');
  const end = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(end[kind].status, 'stopped (status 0)', kind);
    assert.equal(end[kind].output, '9 81\n', kind);
  }
  await press(page, 'Shift+F5');
  assert.deepEqual(vars((await shown(page, 't3')).frames[0]), { n: 9, r: 81 });
  await press(page, 'Shift+F5');
  const first = await both(page);
  assert.deepEqual(vars(first.icode.frames[0]), { n: 3, r: 9 });
  assert.equal(first.icode.line, 3);
  await press(page, 'Shift+F5');
  assert.deepEqual([(await shown(page, 't3')).steps, (await shown(page, 'icode')).steps], [0, 0], 'no breakpoint before: the start');
  assert.deepEqual(problems, []);
  await page.close();
});

test('run to the cursor, step over, step out and back out of a call', async () => {
  const { page } = await openProgram(browser, program);
  await putCursor(page, 6);
  await press(page, 'F4');
  let s = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 6, kind);
    assert.deepEqual(s[kind].frames.map(f => f.name), ['main'], kind);
    assert.deepEqual(vars(s[kind].frames[0]), { a: 0, b: 0 }, kind);
  }
  await press(page, 'F10');
  s = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 7, `${kind}: over the call of sq`);
    assert.deepEqual(vars(s[kind].frames[0]), { a: 9, b: 0 }, kind);
  }
  await press(page, 'F10');
  s = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 8, kind);
    assert.deepEqual(vars(s[kind].frames[0]), { a: 9, b: 81 }, kind);
    assert.equal(s[kind].output, '', kind);
  }

  await press(page, 'F2');
  await putCursor(page, 2);
  await press(page, 'F4');
  s = await both(page);
  const entered = {};
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 2, kind);
    assert.deepEqual(s[kind].frames.map(f => f.name), ['sq', 'main'], kind);
    assert.deepEqual(vars(s[kind].frames[0]), { n: 3, r: 0 }, kind);
    entered[kind] = s[kind].steps;
  }
  await press(page, 'F11');
  s = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 6, `${kind}: back in main, the assignment still to do`);
    assert.deepEqual(s[kind].frames.map(f => f.name), ['main'], kind);
    assert.deepEqual(vars(s[kind].frames[0]), { a: 0, b: 0 }, kind);
  }
  await press(page, 'F7');
  await press(page, 'Shift+F7');
  await press(page, 'F4');
  s = await both(page);
  assert.equal(s.t3.frames[0].vars.n.value, 9, 'run to the cursor again: the second call');
  await press(page, 'Shift+F11');
  s = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(s[kind].line, 7, `${kind}: back out to the line of the call`);
    assert.deepEqual(s[kind].frames.map(f => f.name), ['main'], kind);
    assert.ok(s[kind].steps > entered[kind], kind);
  }
  await page.close();
});

test('a program that runs forever can be paused, and the page goes on answering', async () => {
  const { page, problems } = await openProgram(browser, 'main() {\n  while (1) { x = x + 1; }\n}\n');
  await page.keyboard.press('F5');
  await page.waitForFunction(() => document.querySelector('.run-panel').dataset.running === 'true');
  await new Promise(r => setTimeout(r, 150));
  const started = Date.now();
  const answer = await page.evaluate(() => 6 * 7);
  assert.equal(answer, 42);
  assert.ok(Date.now() - started < 1000, 'the page answers while the machines run');
  await press(page, 'F6');
  const paused = await both(page);
  for (const kind of ['t3', 'icode']) {
    assert.equal(paused[kind].status, 'ready', `${kind} was paused before its step limit`);
    assert.ok(paused[kind].steps > 0, kind);
  }
  await press(page, 'F7');
  assert.equal((await shown(page, 't3')).steps, paused.t3.steps + 1, 'and steps on from there');
  assert.deepEqual(problems, []);
  await page.close();
});

test('every control has an Alt+letter key as well', async () => {
  const { page } = await openProgram(browser, program);
  await press(page, 'Alt+KeyI');
  await press(page, 'Alt+KeyI');
  assert.equal((await shown(page, 't3')).steps, 2);
  await press(page, 'Alt+Shift+KeyI');
  assert.equal((await shown(page, 'icode')).steps, 1);
  await putCursor(page, 7);
  await press(page, 'Alt+KeyC');
  assert.equal((await shown(page, 'icode')).line, 7);
  await press(page, 'Alt+KeyZ');
  assert.equal((await shown(page, 't3')).steps, 0);
  await page.close();
});

test('a compile with the same outputs keeps the machines where they are; another starts them anew', async () => {
  const { page } = await openProgram(browser, program);
  for (let i = 0; i < 5; ++i) await press(page, 'F7');
  // Types at the end of a source line.
  const typeAt = async (line, text) => {
    const box = await page.evaluate(n => {
      const r = document.querySelectorAll('.cm-content .cm-line')[n - 1].getBoundingClientRect();
      return { x: r.right - 2, y: r.top + r.height / 2 };
    }, line);
    await page.mouse.click(box.x, box.y);
    await page.keyboard.press('End');
    const count = await page.evaluate(() => window.explorer.compiles);
    await page.keyboard.type(text);
    await page.waitForFunction(n => window.explorer.compiles > n, {}, count);
    await new Promise(r => setTimeout(r, 100));
  };
  await typeAt(1, ' // square');
  assert.equal((await shown(page, 't3')).steps, 5, 'a comment on the line of sq( changes no output');
  await typeAt(9, '\nf() { }');
  await page.waitForFunction(() => window.explorer.run.machines.t3?.ticks === 0);
  assert.equal((await shown(page, 't3')).steps, 0);
  await page.close();
});
