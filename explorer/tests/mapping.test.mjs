// Line mapping by hand on one small program:
//
//   1  g;
//   2  main() {
//   3    x = 1;
//   4    print(x + g);
//   5  }
//
// Its listing (line 1 is empty): 2 Call, 3 Stop (the start-up code, of no
// source line), 4 Func, then line 3's
// statement as 5 Lval 1, 6 Lit 1, 7 Set; line 4's as 8 Rval 1, 9 Rvalg 1,
// 10 Add, 11 Print; 12 Ret0. Its assembly: 12 header lines, then per
// instruction its comment and code: Call 13-14, Stop 15-16, Func 17-23,
// Lval 24, Lit 25, Set 26-29 (comment, source-line comment, ld, st),
// Rval 30, Rvalg 31, Add 32-35 (the loads of x and g happen here),
// Print 36-37. The object view has 8 header lines, then one line per
// instruction: Call 9, Stop 10, Func 11, Lval 12, Lit 13, Set 14, ...
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, fragmentOf } from './browser.mjs';

const source = 'g;\nmain() {\n  x = 1;\n  print(x + g);\n}';
const fragment = fragmentOf(source);
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser, fragment));
});
after(() => browser?.close());

// The lines of each view that carry `cls`, and the editor's lines.
async function marked(cls = 'hl') {
  return page.evaluate(c => {
    const lines = id => [...document.querySelectorAll(`#${id} .ln.${c}`)].map(e => Number(e.dataset.n));
    const editor = [...document.querySelectorAll('.cm-content .cm-line')]
      .flatMap((e, i) => (e.classList.contains(c === 'hl' ? 'cm-hl' : c) ? [i + 1] : []));
    return { editor, lst: lines('lines-lst'), t3: lines('lines-t3'), obj: lines('lines-obj') };
  }, cls);
}

test('hovering a source line marks its code in every view', async () => {
  await page.hover('.cm-content .cm-line:nth-child(3)');
  assert.deepEqual(await marked(), { editor: [3], lst: [5, 6, 7], t3: range(24, 29), obj: [12, 13, 14] });
  await page.hover('.cm-content .cm-line:nth-child(4)');
  assert.deepEqual(await marked(), { editor: [4], lst: [8, 9, 10, 11], t3: range(30, 37), obj: [15, 16, 17, 18] });
});

test('hovering a listing or assembly line marks its counterparts and its source line', async () => {
  await page.hover('#lines-lst .ln:nth-child(9)');
  assert.deepEqual(await marked(), { editor: [4], lst: [9], t3: [31], obj: [16] });
  await page.hover('#lines-t3 .ln:nth-child(28)');
  assert.deepEqual(await marked(), { editor: [3], lst: [7], t3: range(26, 29), obj: [14] });
  await page.hover('#lines-t3 .ln:nth-child(5)');
  assert.deepEqual(await marked(), { editor: [], lst: [], t3: [], obj: [] }, 'the header belongs to no line');
  await page.hover('#lines-lst .ln:nth-child(2)');
  assert.deepEqual(await marked(), { editor: [], lst: [2], t3: [13, 14], obj: [9] }, 'the start-up call belongs to no line');
});

test('moving the editor cursor with the keyboard marks the same lines', async () => {
  await page.mouse.move(5, 5);
  await page.click('.cm-content .cm-line:nth-child(2)');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await marked(), { editor: [3], lst: [5, 6, 7], t3: range(24, 29), obj: [12, 13, 14] });
  await page.keyboard.press('ArrowDown');
  assert.deepEqual((await marked()).lst, [8, 9, 10, 11]);
});

test('moving the cursor of a view with the keyboard marks the counterparts', async () => {
  await page.mouse.move(5, 5);
  await page.focus('#lines-lst');
  await page.keyboard.press('Home');
  for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');
  assert.deepEqual(await marked('cursor'), { editor: [], lst: [5], t3: [], obj: [] });
  assert.deepEqual(await marked(), { editor: [3], lst: [5], t3: [24], obj: [12] });
  await page.focus('#lines-obj');
  await page.keyboard.press('End');
  // The last object line is Ret0, position 25, whose code is the end of main.
  const last = await marked();
  assert.deepEqual(last.lst, [12]);
  assert.deepEqual(last.t3, range(38, 44));
});

test('each line carries the colour of its source line, the same in every view', async () => {
  const colours = await page.evaluate(() => {
    const colour = el => [...el.classList].find(c => /^src\d$/.test(c)) || '';
    const of = id => [...document.querySelectorAll(`#${id} .ln`)].map(colour);
    return { editor: [...document.querySelectorAll('.cm-content .cm-line')].map(colour), lst: of('lines-lst'), t3: of('lines-t3') };
  });
  const line3 = colours.editor[2];
  const line4 = colours.editor[3];
  assert.ok(line3 && line4 && line3 !== line4);
  assert.deepEqual([5, 6, 7].map(n => colours.lst[n - 1]), [line3, line3, line3]);
  assert.deepEqual([8, 11].map(n => colours.lst[n - 1]), [line4, line4]);
  assert.deepEqual(range(24, 29).map(n => colours.t3[n - 1]), Array(6).fill(line3));
  assert.deepEqual(range(1, 16).map(n => colours.t3[n - 1]), Array(16).fill(''), 'the header and the start-up code are uncoloured');
  assert.deepEqual([2, 3].map(n => colours.lst[n - 1]), ['', ''], 'the start-up code is uncoloured');
  assert.equal(colours.lst[0], '', 'the empty first listing line is uncoloured');
});

test('the interleaved view shows each source line followed by its icode and assembly', async () => {
  await page.click('[data-toggle="view-mix"]');
  await page.waitForSelector('#lines-mix .ln');
  const lines = await page.$$eval('#lines-mix .ln', els => els.map(e => e.textContent));
  const at = lines.indexOf('   3    x = 1;');
  assert.ok(at >= 0, `source line 3 is shown: ${JSON.stringify(lines.slice(0, 8))}`);
  assert.deepEqual(lines.slice(at, at + 10), [
    '   3    x = 1;',
    'icode    10 Lval 1 ',
    'icode    13 Lit 1 ',
    'icode    16 Set ',
    'asm      ;; ---- Lval 1 ',
    'asm      ;; ---- Lit 1 ',
    'asm      ;; ---- Set ',
    'asm      ;; ---- 3:   x = 1;',
    'asm      ld   r1 #1',
    'asm      st   @-1 bp r1',
  ]);
  assert.equal(lines[at + 10], '   4    print(x + g);');
  await page.click('[data-toggle="view-mix"]');
});

test('counterparts out of sight are scrolled into view', async () => {
  // factorial.c: line 11 (i = i + 1;) is compiled near the end of main,
  // far below the first screen of the assembly.
  const { page: long } = await openPage(browser);
  const count = await long.evaluate(() => window.explorer.compiles);
  await long.select('#examples', 'factorial.c');
  await long.waitForFunction(n => window.explorer.compiles > n, {}, count);
  const box = await (await long.$('.cm-content .cm-line:nth-child(11)')).boundingBox();
  await long.mouse.move(box.x + 30, box.y + box.height / 2);
  const seen = await long.evaluate(() => ['lines-lst', 'lines-t3', 'lines-obj'].map(id => {
    const view = document.getElementById(id).getBoundingClientRect();
    const row = document.querySelector(`#${id} .ln.hl`);
    if (!row) return `${id}: nothing marked`;
    const r = row.getBoundingClientRect();
    return r.top >= view.top && r.bottom <= view.bottom ? 'in sight' : `${id}: out of sight`;
  }));
  assert.deepEqual(seen, ['in sight', 'in sight', 'in sight']);
  await long.close();
});

test('every control and view is reachable with the Tab key', async () => {
  const { page: keys } = await openPage(browser);
  const reached = new Set();
  for (let i = 0; i < 40; ++i) {
    await keys.keyboard.press('Tab');
    reached.add(await keys.evaluate(() => document.activeElement.id || document.activeElement.className || document.activeElement.tagName));
  }
  for (const id of ['examples', 'open', 'name', 'save-out', 'save-lst', 'save-t3', 'font-smaller', 'font-larger', 'theme', 'lines-lst', 'lines-t3', 'lines-obj']) {
    assert.ok(reached.has(id), `Tab reaches #${id}`);
  }
  assert.ok([...reached].some(r => /cm-content/.test(r)), 'Tab reaches the editor');
  await keys.close();
});
