// The editor is a real code editor: line numbers, undo, search, bracket
// matching and highlighting of the language's words, numbers, strings and
// comments.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, compiledAfter, fragmentOf } from './browser.mjs';

const source = '// sum\nmain() {\n  while (1) print("a", 42);\n}\n';
let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser, fragmentOf(source)));
});
after(() => browser?.close());

test('line numbers stand beside the source', async () => {
  const numbers = await page.$$eval('.cm-lineNumbers .cm-gutterElement', els => els.map(e => e.textContent).filter(Boolean));
  assert.deepEqual(numbers.slice(-5), ['1', '2', '3', '4', '5']);
});

test('keywords, numbers, strings and comments are highlighted', async () => {
  const classOf = text => page.$$eval('.cm-content span', (els, t) => els.find(e => e.textContent === t)?.className || '', text);
  assert.equal(await classOf('while'), 'tok-keyword');
  assert.equal(await classOf('print'), 'tok-keyword');
  assert.equal(await classOf('42'), 'tok-number');
  assert.equal(await classOf('"a"'), 'tok-string');
  assert.equal(await classOf('// sum'), 'tok-comment');
  assert.equal(await classOf('main'), 'tok-function');
});

test('the bracket beside the cursor and its partner are matched', async () => {
  await page.click('.cm-content .cm-line:nth-child(2)');
  await page.keyboard.press('End');
  // The { that ends line 2 and the } of line 4.
  const matched = await page.$$eval('.cm-matchingBracket', els => els.map(e => e.textContent));
  assert.deepEqual(matched, ['{', '}']);
});

test('undo takes back typing and the outputs follow', async () => {
  const before = await page.evaluate(() => window.explorer.result.files.lst);
  await page.click('.cm-content .cm-line:nth-child(1)');
  await page.keyboard.press('End');
  let count = await page.evaluate(() => window.explorer.compiles);
  await page.keyboard.type('\nf() { }');
  await compiledAfter(page, count);
  await page.waitForFunction(() => window.explorer.page.source.includes('f() { }'));
  assert.notEqual(await page.evaluate(() => window.explorer.result.files.lst), before);
  count = await page.evaluate(() => window.explorer.compiles);
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await compiledAfter(page, count);
  await page.waitForFunction(s => window.explorer.page.source === s, {}, source);
  assert.equal(await page.evaluate(() => window.explorer.result.files.lst), before);
});

test('Ctrl+F opens the search', async () => {
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('f');
  await page.keyboard.up('Control');
  await page.waitForSelector('.cm-search input[name="search"]');
  await page.keyboard.type('print');
  await page.keyboard.press('Enter');
  const selected = await page.evaluate(() => {
    const { state } = window.explorer.page.editor;
    return state.sliceDoc(state.selection.main.from, state.selection.main.to);
  });
  assert.equal(selected, 'print');
});
