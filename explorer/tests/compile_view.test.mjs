// The compile view and the syntax tree, driven as a learner would: the
// controls' keys and buttons, the mouse on the tree, the editor's cursor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, fragmentOf, chromiumPath } from './browser.mjs';

const source = 'x;\nmain() {\n  x = 1;\n  if (x) print(x);\n}\n';
const skip = chromiumPath() ? false : 'no Chromium on this machine';

let browser, page, problems;
before(async () => {
  if (skip) return;
  browser = await launch();
  ({ page, problems } = await openPage(browser, fragmentOf(source)));
  await page.click('[data-toggle="compile-pane"]');
  await page.click('[data-toggle="tree-pane"]');
  await page.waitForFunction(() => window.explorer.compileView?.length > 0);
});
after(async () => browser?.close());

const text = sel => page.$eval(sel, e => e.innerText.replace(/\s+/g, ' ').trim()).catch(() => null);
const step = () => page.$eval('#compile-pane', e => Number(e.dataset.step));
const press = async (key, shift = false) => {
  await page.focus('#compile-pane');
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
};
// Presses `key` until `check()` holds (at most `limit` times, and not
// past the end).
async function until(key, check, limit = 200) {
  for (let i = 0; i < limit; ++i) {
    if (await check()) return true;
    const was = await step();
    await press(key);
    if (await step() === was) break;
  }
  return check();
}

test('step by step: the token, the rule stack, a symbol added, a jump operand open then patched, and back', { skip }, async () => {
  assert.equal(await step(), 0);
  assert.match(await text('#compile-pane [data-status]'), /^Step 0 of \d+ · parser$/);
  // The first token: the buttons' word and key are on screen.
  assert.match(await text('#compile-pane .cv-controls'), /Token/);
  await page.click('#compile-pane button[data-move="token"]:not([data-back])');
  assert.equal(await text('[data-current-token] code'), 'x');
  assert.match(await text('[data-current-token]'), /tkIDENTIFIER/);
  // Into the declaration's rule: it is on top of the stack with its grammar.
  await press('d');
  const top = await text('[data-rule-stack] li.cv-now');
  assert.match(top, /^parse_declaration declaration = /);
  assert.match(await text('[data-rule-stack]'), /parse_program program =/);
  // "x" goes into the global table, marked as just added.
  assert.ok(await until('ArrowRight', async () => /x.*added/.test(await text('[data-symbols] tr.cv-touched') || '')));
  assert.match(await text('[data-symbols] tr.cv-touched'), /^2 x scalar \d+ 1 ← added$/);
  // The Jz of the if: its target open until the body is parsed, then patched.
  assert.ok(await until('i', async () => (await text('[data-code] tr.cv-now') || '').includes('Jz')));
  assert.match(await text('[data-code] tr.cv-now'), /Jz 0 open: jump/);
  assert.match(await text('[data-rule-stack] li.cv-now'), /parse_condition/);
  const jzStep = await step();
  assert.ok(await until('ArrowRight', async () => /Jz \d+ patched/.test(await text('[data-code]') || '')));
  assert.match(await text('#compile-pane [data-summary]'), /^Patches the operand at position \d+: 0 becomes \d+ \(jump\)\.$/);
  // Back by instructions (the if's body has two): the Jz is the latest
  // again, its operand open.
  for (let i = 0; i < 3; ++i) await press('i', true);
  assert.equal(await step(), jzStep);
  assert.match(await text('[data-code] tr.cv-now'), /open: jump/);
  // To the end: the code generator; Home goes back to the start.
  await press('End');
  assert.match(await text('#compile-pane [data-status]'), /code generator/);
  assert.ok(await page.$('[data-asm] tr'));
  await press('Home');
  assert.equal(await step(), 0);
  assert.equal(await text('[data-current-token]'), null);
  assert.deepEqual(problems, []);
});

test('the tree: a node marks its text in the editor and its code in the listing; the cursor chooses a node', { skip }, async () => {
  const row = await page.evaluateHandle(() => [...document.querySelectorAll('#tree-pane .cv-node')]
    .find(r => r.querySelector('.cv-rule')?.textContent === 'parse_if'));
  await row.hover();
  const marked = await page.$$eval('#editor .cv-mark-node', spans => spans.map(s => s.textContent).join(''));
  assert.equal(marked, 'if (x) print(x);');
  // The listing marks the if's instructions (its Jz among them).
  const listing = await page.$$eval('#lines-lst .ln.hl', rows => rows.map(r => r.textContent));
  assert.ok(listing.some(l => /Jz/.test(l)), listing.join('|'));
  assert.ok(!listing.some(l => /Func/.test(l)), listing.join('|'));
  // Its span on the time line, and a click goes to its first step.
  const band = await page.$eval('#compile-pane [data-band]', b => ({ hidden: b.hidden, from: Number(b.dataset.from) }));
  assert.equal(band.hidden, false);
  await row.click();
  assert.equal(await step(), band.from);
  assert.match(await text('[data-rule-stack] li.cv-now'), /^parse_if/);
  // The editor's cursor on "1" of "x = 1;" chooses the innermost rule there.
  await page.mouse.move(0, 0);
  const at = source.indexOf('1;');
  await page.evaluate(pos => {
    const view = window.explorer.page.editor;
    view.focus();
    view.dispatch({ selection: { anchor: pos }, userEvent: 'select' });
  }, at);
  const chosen = await text('#tree-pane .cv-node.cv-cursor .cv-rule');
  assert.ok(chosen && chosen.startsWith('parse_'), String(chosen));
  const node = await page.$$eval('#editor .cv-mark-node', spans => spans.map(s => s.textContent).join(''));
  assert.equal(node, '1');
  assert.deepEqual(problems, []);
});
