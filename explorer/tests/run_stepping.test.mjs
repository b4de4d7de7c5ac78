// Stepping forwards and backwards. The values expected at each point were
// worked out by hand from the machines' rules for the program below and
// checked against `t3run --trace` and `icoderun --trace`:
//
//   target, after 21 steps (the `add r1 r1 r2` of `add` done):
//     r1=5 r2=3 bp=3006 sp=1003 rads=30; frames main (x=2 @3001) and
//     add (a=2 @3003, b=3 @3004, c=0 @3005); next, c=5 is stored.
//   icode, after 13 steps (`Rval 2` in `add`): stack 2001 | 3005 2 3 (the
//     2001 is main's part), bp=3006 rads=49; after 14 (`Add`): 2001 3005 5.
//   after 29 target steps and 17 icode steps, `add` has returned: one
//     frame, retv=5 on both, the icode stack 2001 5.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, root } from './browser.mjs';
import { chooseMachines, fullState, openProgram, press, shown, markedLines } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const program = `g;
add(a, b) { c = a + b; return c; }
main() {
  x = 2;
  g = add(x, 3);
  print(g, "\\n");
}
`;

async function presses(page, key, n) {
  for (let i = 0; i < n; ++i) await press(page, key);
}

function checkTargetAt21(s) {
  assert.deepEqual(s.saveStack, ['@1003 0', '@1002 2', '@1001 0'], "top first: add's r2 and r1, then main's r1");
  assert.equal(s.steps, 21);
  assert.equal(s.line, 2);
  assert.deepEqual([s.registers.r1, s.registers.r2, s.registers.bp, s.registers.sp, s.registers.rads], [5, 3, 3006, 1003, 30]);
  assert.equal(s.flags, '---');
  assert.deepEqual(s.frames.map(f => f.name), ['add', 'main'], 'innermost first');
  assert.deepEqual(s.frames[0].vars, { a: { value: 2, address: 3003 }, b: { value: 3, address: 3004 }, c: { value: 0, address: 3005 } });
  assert.deepEqual(s.frames[1].vars, { x: { value: 2, address: 3001 } });
  assert.equal(s.output, '');
}

function checkIcodeAt13(s) {
  assert.equal(s.steps, 13);
  assert.deepEqual(s.stack, [2001, 3005, 2, 3]);
  assert.deepEqual([s.registers.bp, s.registers.rads, s.registers.retv], [3006, 49, 0]);
  assert.deepEqual(s.frames.map(f => f.name), ['add', 'main']);
  assert.deepEqual(s.frames[0].vars, { a: { value: 2, address: 3003 }, b: { value: 3, address: 3004 }, c: { value: 0, address: 3005 } });
}

test('stepping by instruction: registers, operand stack and variables by name at chosen points', async () => {
  const { page, problems } = await openProgram(browser, program);
  // What the last step changed is marked: `ld sp #1000` changes sp only.
  await press(page, 'F7');
  const changed = await page.$$eval('.run-panel section[data-machine="t3"] [data-register].changed', els => els.map(e => e.dataset.register));
  assert.deepEqual(changed, ['sp']);
  await presses(page, 'F7', 12);
  checkIcodeAt13(await shown(page, 'icode'));
  await chooseMachines(page, 't3');
  await presses(page, 'F7', 8);
  checkTargetAt21(await shown(page, 't3'));
  assert.equal((await shown(page, 'icode')).steps, 13, 'the icode machine stayed');
  await press(page, 'F7');
  const t22 = await shown(page, 't3');
  assert.deepEqual(t22.frames[0].vars.c, { value: 5, address: 3005 });
  await chooseMachines(page, 'icode');
  await press(page, 'F7');
  assert.deepEqual((await shown(page, 'icode')).stack, [2001, 3005, 5]);
  await presses(page, 'F7', 3);
  const i17 = await shown(page, 'icode');
  assert.deepEqual(i17.stack, [2001, 5]);
  assert.equal(i17.registers.retv, 5);
  assert.deepEqual(i17.frames.map(f => f.name), ['main']);
  await chooseMachines(page, 't3');
  await presses(page, 'F7', 7);
  const t29 = await shown(page, 't3');
  assert.deepEqual([t29.registers.retv, t29.registers.r1, t29.registers.r2, t29.registers.sp, t29.registers.bp], [5, 2, 0, 1001, 3002]);
  assert.deepEqual(t29.frames.map(f => f.name), ['main']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a link with a step count opens at that step, with its breakpoints', async () => {
  const { page } = await openProgram(browser, program, '&step=21,13&bp=4,6');
  checkTargetAt21(await shown(page, 't3'));
  checkIcodeAt13(await shown(page, 'icode'));
  assert.deepEqual(await markedLines(page, 'run-t3'), [2]);
  assert.deepEqual(await markedLines(page, 'run-icode'), [2]);
  // The next instructions in the assembly (file line 33) and the listing.
  const rows = sel => page.$$eval(sel, els => els.map(e => `${e.dataset.n}: ${e.textContent.trim()}`));
  assert.deepEqual(await rows('#lines-t3 .ln.run-t3'), ['33: st   @-1 bp r1']);
  assert.deepEqual(await rows('#lines-lst .ln.run-icode'), ['8: 19 Add']);
  const gutter = await page.$$eval('.cm-breakpoint-gutter .cm-gutterElement', els =>
    els.map((el, i) => (el.textContent === '●' ? i : 0)).filter(Boolean));
  assert.equal(gutter.length, 2, 'two breakpoints in the gutter');
  // Memory by region, each word in decimal and hex: the save stack holds
  // main's r1 (0) and add's r1, r2 (2, 0); the frames main's x and rads,
  // add's a, b, c.
  await page.click('.run-panel section[data-machine="t3"] details.memory summary');
  await page.waitForSelector('.run-panel section[data-machine="t3"] .region');
  const regions = await page.$$eval('.run-panel section[data-machine="t3"] .region', els => els.map(r => ({
    head: r.querySelector('.region-head').textContent,
    words: [...r.querySelectorAll('tr')].map(tr => [...tr.querySelectorAll('td')].map(td => td.textContent).join(' ')),
  })));
  assert.deepEqual(regions, [
    { head: 'save stack (1001 to 1003)', words: ['1001 0 0x00000000', '1002 2 0x00000002', '1003 0 0x00000000'] },
    { head: 'globals (2001 to 2001)', words: ['2001 0 0x00000000'] },
    { head: 'frames (3001 to 3008)', words: ['3001 2 0x00000002', '3002 3 0x00000003', '3003 2 0x00000002', '3004 3 0x00000003',
      '3005 0 0x00000000', '3006 0 0x00000000', '3007 0 0x00000000', '3008 0 0x00000000'] },
  ]);
  // The link follows the run: one step more on both (the address is
  // written at most every 250 ms).
  await chooseMachines(page, 'both');
  await press(page, 'F7');
  await page.waitForFunction(() => /&step=22,14&bp=4,6$/.test(location.hash), { timeout: 2000 });
  await page.close();
});

test('k steps forward and k back give back the state at the start, output included', async () => {
  const source = fs.readFileSync(path.join(root, 'examples', 'factorial.c'), 'latin1');
  const { page } = await openProgram(browser, source);
  const start = await fullState(page);
  await presses(page, 'F7', 40);
  await presses(page, 'F8', 3);
  const middle = await fullState(page);
  assert.ok(middle.t3.output.length > 0 || middle.t3.ticks > 40);
  await presses(page, 'Shift+F8', 3);
  await presses(page, 'Shift+F7', 40);
  assert.deepEqual(await fullState(page), start);
  await page.close();
});

// A small deterministic random sequence.
function* randomKeys(seed, n) {
  const keys = ['F7', 'F7', 'Shift+F7', 'F8', 'Shift+F8', 'F10', 'Shift+F10', 'F11', 'Shift+F11'];
  let x = seed;
  for (let i = 0; i < n; ++i) {
    x = (x * 1103515245 + 12345) % 2147483648;
    yield keys[x % keys.length];
  }
}

test('after random steps forward and back the state equals a fresh run to the same step counts', async () => {
  const source = fs.readFileSync(path.join(root, 'examples', 'fibonacci.c'), 'latin1');
  for (const seed of [7, 2024]) {
    const { page } = await openProgram(browser, source);
    for (const key of randomKeys(seed, 30)) await press(page, key);
    const got = await fullState(page);
    await page.close();
    const { page: fresh } = await openProgram(browser, source, `&step=${got.t3.ticks},${got.icode.ticks}`);
    assert.deepEqual(await fullState(fresh), got, `seed ${seed}`);
    await fresh.close();
  }
});

test('one step back from the end of a 50-million-step run restores the state a fresh run reaches', async () => {
  const source = 'main() {\n  x = 0;\n  while (1) { x = x + 1; if (x / 1000 * 1000 == x) print(x, " "); }\n}\n';
  const { page } = await openProgram(browser, source);
  await press(page, 'F5');
  const end = await shown(page, 't3');
  assert.equal(end.status, 'error, status 8: did not end within 50000000 steps: an endless loop?');
  await press(page, 'Shift+F7');
  const back = await fullState(page);
  assert.equal(back.t3.ticks, 50000000);
  assert.equal(back.t3.status, -1);
  await page.close();
  const { page: fresh } = await openProgram(browser, source, '&step=50000000');
  assert.deepEqual(await fullState(fresh), back);
  await fresh.close();
});

test('a global array is shown as rows of words', async () => {
  const { page } = await openProgram(browser, 'n;\na[10];\nmain() {\n  n = 5;\n  a[3] = 7;\n  a[9] = 2;\n}\n');
  await press(page, 'F5');
  const rows = await page.$$eval('.run-panel section[data-machine="icode"] .vars tr', trs =>
    trs.map(tr => [...tr.children].map(c => c.textContent).join(' | ')));
  assert.deepEqual(rows.slice(-3), [
    'n | 5 | @2001',
    'a | [0] 0 0 0 7 0 0 0 0 | @2002',
    ' | [8] 0 2 | @2010',
  ]);
  await page.close();
});
