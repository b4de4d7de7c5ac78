// Controls that explain themselves: the help overlay (by "?" and by its
// button, closed by Escape, the focus kept in it and given back), the
// first visit's hint that stays away once dismissed, and the output
// views' tools on a long program: the filter of comments and labels,
// going from a call or jump to where it leads, and search over all rows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, compiledAfter, fragmentOf, root } from './browser.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

// A long program: f at the top, called from the last of many lines of main.
const calls = 300;
const long = `f(a) {\n  return a + 1;\n}\nmain() {\n  x = 0;\n${'  x = f(x);\n'.repeat(calls)}  print(12345, x);\n}\n`;

const activeId = page => page.evaluate(() => document.activeElement?.id || document.activeElement?.className || document.activeElement?.tagName);
const inHelp = page => page.evaluate(() => document.getElementById('help').contains(document.activeElement));
const helpOpen = page => page.evaluate(() => document.getElementById('help').open);

test('help opens on "?" outside the editor, keeps the focus, closes on Escape and gives the focus back', async () => {
  const { page, problems } = await openPage(browser);
  await page.focus('#lines-lst');
  await page.keyboard.type('?');
  assert.equal(await helpOpen(page), true);
  assert.equal(await activeId(page), 'help-close');
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    assert.ok(await inHelp(page), `Tab ${i + 1} stays in the help`);
  }
  await page.keyboard.down('Shift');
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press('Tab');
    assert.ok(await inHelp(page), `Shift+Tab ${i + 1} stays in the help`);
  }
  await page.keyboard.up('Shift');
  const text = await page.$eval('#help-body', e => e.textContent);
  for (const part of ['F7', 'Alt+I', 'step one instruction', 'Shift+F7', 'F9', 'Listing', 'Assembly', 'Object file', 'Interleaved', 'Run',
    'main()', 'no input', 'bitwise complement']) {
    assert.ok(text.includes(part), part);
  }
  await page.keyboard.press('Escape');
  assert.equal(await helpOpen(page), false);
  assert.equal(await activeId(page), 'lines-lst');
  // In the editor "?" is typed.
  await page.click('.cm-content');
  await page.keyboard.type('?');
  assert.equal(await helpOpen(page), false);
  assert.ok((await page.evaluate(() => window.explorer.page.editor.state.doc.toString())).includes('?'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('help opens from its button, and its examples load', async () => {
  const { page } = await openPage(browser);
  await page.click('#help-button');
  assert.equal(await helpOpen(page), true);
  await page.keyboard.press('Escape');
  assert.equal(await helpOpen(page), false);
  assert.equal(await activeId(page), 'help-button');
  await page.click('#help-button');
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.click('#help-body [data-example="swap.c"]');
  await compiledAfter(page, count);
  assert.equal(await helpOpen(page), false);
  const swap = fs.readFileSync(path.join(root, 'examples', 'swap.c'), 'latin1');
  assert.equal(await page.evaluate(() => window.explorer.page.editor.state.doc.toString()), swap);
  await page.close();
});

test('the first visit\'s hint points at Help and stays away once dismissed', async () => {
  const fresh = await launch();
  try {
    const { page } = await openPage(fresh);
    const hint = () => page.evaluate(() => {
      const e = document.getElementById('first-hint');
      return e.hidden ? null : e.textContent;
    });
    assert.match(await hint(), /Help/);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    assert.match(await hint(), /Help/, 'until it is dismissed');
    await page.click('#first-hint-close');
    assert.equal(await hint(), null);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    assert.equal(await hint(), null);
  } finally {
    await fresh.close();
  }
});

// The rows of a view: how many it has in all, and those drawn.
const rowsOf = (page, id) => page.evaluate(view => {
  const drawn = [...document.querySelectorAll(`#${view} .ln`)];
  return { total: Number(drawn[0]?.getAttribute('aria-setsize') || 0), drawn: drawn.map(e => e.textContent) };
}, id);
// The view's cursor row, once it is drawn (the views draw on the next frame).
const cursorRow = async (page, id) => {
  await page.waitForFunction(view => document.querySelector(`#${view} .ln.cursor`), { timeout: 2000 }, id).catch(() => {});
  return cursorRowNow(page, id);
};
const cursorRowNow = (page, id) => page.evaluate(view => {
  const row = document.querySelector(`#${view} .ln.cursor`);
  if (!row) return null;
  const box = row.getBoundingClientRect();
  const frame = document.getElementById(view).getBoundingClientRect();
  return { text: row.textContent, inSight: box.top >= frame.top && box.bottom <= frame.bottom };
}, id);

// Clicks the first link to a target that is in sight in a view.
async function clickTarget(page, id) {
  const at = await page.evaluate(view => {
    const frame = document.getElementById(view).getBoundingClientRect();
    for (const g of document.querySelectorAll(`#${view} .goto`)) {
      const box = g.getBoundingClientRect();
      if (box.top >= frame.top && box.bottom <= frame.bottom) return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    }
    return null;
  }, id);
  assert.ok(at, `a target in sight in ${id}`);
  await page.mouse.click(at.x, at.y);
}

test('the filter hides the assembly\'s ";; ----" comments and labels, and shows them again', async () => {
  const { page } = await openPage(browser, fragmentOf(long));
  const t3 = await page.evaluate(() => window.explorer.result.files.t3);
  const all = t3.split('\n').slice(0, -1);
  const kept = all.filter(l => !/^\s*;; ----/.test(l) && !/^:/.test(l));
  assert.equal((await rowsOf(page, 'lines-t3')).total, all.length);
  await page.click('#view-t3 .filter input');
  const filtered = await rowsOf(page, 'lines-t3');
  assert.equal(filtered.total, kept.length);
  assert.ok(filtered.drawn.every(text => !text.includes(';; ----') && !text.startsWith(':')));
  assert.deepEqual(filtered.drawn, kept.slice(0, filtered.drawn.length).map(l => l || ' '));
  await page.click('#view-t3 .filter input');
  assert.equal((await rowsOf(page, 'lines-t3')).total, all.length);
  await page.close();
});

test('a call or jump leads to where it goes: click or Enter, in the listing and the assembly', async () => {
  const { page } = await openPage(browser, fragmentOf(long));
  // The last call of f, far below its Func, once the listing is drawn
  // (on a loaded machine the views may draw a frame after the compile).
  await page.waitForFunction(() => document.querySelectorAll('#lines-lst .ln').length > 5);
  await page.focus('#lines-lst');
  await page.keyboard.press('End');
  for (let i = 0; i < 8; ++i) {
    if ((await cursorRow(page, 'lines-lst')).text.includes('Call 5')) break;
    await page.keyboard.press('ArrowUp');
  }
  assert.match((await cursorRow(page, 'lines-lst')).text, /^\s*\d+ Call 5\s*$/);
  await page.keyboard.press('Enter');
  assert.deepEqual(await cursorRow(page, 'lines-lst'), { text: '    5 Func 1 0 ', inSight: true });
  // A click on the target of the start-up call leads to main.
  await clickTarget(page, 'lines-lst');
  assert.match((await cursorRow(page, 'lines-lst')).text, /^\s*(\d+) Func 0 1\s*$/);
  const main = Number((await cursorRow(page, 'lines-lst')).text.trim().split(' ')[0]);
  const startup = (await rowsOf(page, 'lines-lst')).drawn.find(t => /^\s*1 /.test(t));
  assert.equal(startup.trim(), `1 Call ${main}`);
  // The assembly: the start-up call of main leads to its label.
  await page.focus('#lines-t3');
  await page.keyboard.press('Home');
  await clickTarget(page, 'lines-t3');
  assert.equal((await cursorRow(page, 'lines-t3')).text.trim(), `:label_${main}`);
  // With labels hidden, to the first line after the label.
  await page.click('#view-t3 .filter input');
  await page.focus('#lines-t3');
  await page.keyboard.press('Home');
  for (let i = 0; i < 30 && !(await cursorRow(page, 'lines-t3')).text.includes('jal'); ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const after = await cursorRow(page, 'lines-t3');
  const t3 = (await page.evaluate(() => window.explorer.result.files.t3)).split('\n');
  const label = t3.findIndex(l => l.startsWith(`:label_${main}`));
  const next = t3.slice(label + 1).find(l => !/^\s*;; ----/.test(l) && !l.startsWith(':'));
  assert.deepEqual(after, { text: next, inSight: true });
  await page.close();
});

test('search finds text in all of a view\'s rows, with a count, next and previous', async () => {
  const { page } = await openPage(browser, fragmentOf(long));
  const lst = (await page.evaluate(() => window.explorer.result.files.lst)).split('\n');
  const count = () => page.$eval('#view-lst .count', e => e.textContent);
  // Only in the last rows, which are not drawn.
  assert.ok(!(await rowsOf(page, 'lines-lst')).drawn.some(t => t.includes('12345')));
  await page.focus('#lines-lst');
  await page.keyboard.down('Control');
  await page.keyboard.press('f');
  await page.keyboard.up('Control');
  assert.equal(await activeId(page), 'find');
  await page.keyboard.type('12345');
  assert.equal(await count(), '1 of 1');
  const found = await cursorRow(page, 'lines-lst');
  assert.deepEqual(found, { text: lst.find(l => l.includes('Lit 12345')), inSight: true });
  // Every call of f: as many as the listing's lines say.
  await page.click('#view-lst .find', { clickCount: 3 });
  await page.keyboard.type('call 5');
  const total = lst.filter(l => l.toLowerCase().includes('call 5')).length;
  assert.equal(total, calls, 'the calls of f');
  assert.equal(await count(), `1 of ${total}`);
  await page.keyboard.press('Enter');
  assert.equal(await count(), `2 of ${total}`);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Shift');
  assert.equal(await count(), `1 of ${total}`);
  await page.click('#view-lst .prev');
  assert.equal(await count(), `${total} of ${total}`, 'back from the first to the last');
  assert.match((await cursorRow(page, 'lines-lst')).text, /Call 5/);
  await page.click('#view-lst .next');
  assert.equal(await count(), `1 of ${total}`);
  // Escape goes back to the view.
  await page.focus('#view-lst .find');
  await page.keyboard.press('Escape');
  assert.equal(await activeId(page), 'lines-lst');
  await page.click('#view-lst .find', { clickCount: 3 });
  await page.keyboard.type('no such text');
  assert.equal(await count(), 'no match');
  await page.close();
});
