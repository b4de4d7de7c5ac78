// The page as a user meets it: it opens from disk without a console error,
// typing recompiles, the controls work, a share link reopens the same
// source, and the README's screenshot is taken.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, compiledAfter, fragmentOf, root, site } from './browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const viewText = (page, id) => page.$eval(id, el => [...el.querySelectorAll('.ln')].map(l => l.textContent));

async function chooseExample(page, name) {
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.select('#examples', name);
  await compiledAfter(page, count);
}

async function typeAtEnd(page, text) {
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.keyboard.type(text);
  await compiledAfter(page, count);
  // Typing goes on compiling until the last key's debounce has passed.
  await page.waitForFunction(t => window.explorer.page.text.endsWith(t), {}, text);
}

test('the page opens from file:// and compiles with no console error', async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')));
  const { page, problems, warnings } = await openPage(browser);
  assert.match(page.url(), /^file:\/\//);
  const result = await page.evaluate(() => window.explorer.result);
  assert.equal(result.status, 0);
  // Every example too, and a moment for the idle compiles after the first.
  for (const name of await page.$$eval('#examples option', os => os.map(o => o.value).filter(Boolean))) {
    const count = await page.evaluate(() => window.explorer.compiles);
    await page.select('#examples', name);
    await compiledAfter(page, count);
  }
  await new Promise(resolve => setTimeout(resolve, 300));
  assert.deepEqual(problems, []);
  assert.deepEqual(warnings, []);
  await page.close();
});

// What a visit loads at start stays within 1.5 MB; the checker of
// exercises, loaded only when an exercise is opened, comes on top.
test('the site stays within 1.5 MB at start, 2 MB in all', () => {
  const sizes = Object.fromEntries(fs.readdirSync(site).map(f => [f, fs.statSync(path.join(site, f)).size]));
  const total = Object.values(sizes).reduce((a, b) => a + b, 0);
  assert.ok(total - (sizes['checker.js'] ?? 0) <= 1.5 * 1024 * 1024, `the page loads ${total - (sizes['checker.js'] ?? 0)} bytes at start`);
  assert.ok(total <= 2 * 1024 * 1024, `site is ${total} bytes`);
});

test('typing in the editor changes the outputs', async () => {
  const { page, problems } = await openPage(browser);
  await chooseExample(page, 'hello.c');
  const before = await page.evaluate(() => window.explorer.result.files.lst);
  assert.ok(!before.includes('Lit 4242'));
  await typeAtEnd(page, '\nf() { print(4242); }');
  const after = await page.evaluate(() => window.explorer.result);
  assert.ok(after.files.lst.includes('Lit 4242 '), 'the listing has the new literal');
  assert.ok(after.files.t3.includes('#4242'), 'the assembly has the new literal');
  const shown = await viewText(page, '#lines-lst');
  assert.ok(shown.some(l => /^\s*\d+ Lit 4242 $/.test(l)), 'the listing view shows it');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the fragment holds the source in base64url and a link reopens it', async () => {
  const { page } = await openPage(browser);
  await chooseExample(page, 'swap.c');
  await typeAtEnd(page, '\n// é\tend');
  // The bytes compiled: "é" as UTF-8.
  const source = await page.evaluate(() => window.explorer.page.source);
  assert.ok(source.endsWith('\n// \xc3\xa9\tend'));
  const text = await page.evaluate(() => window.explorer.page.editor.state.doc.toString());
  // The address follows the typing (at most every 250 ms), with the file name.
  await page.waitForFunction(h => location.hash === h, { timeout: 2000 }, fragmentOf(source, '&name=swap.c'));
  const hash = await page.evaluate(() => location.hash);
  assert.match(hash.slice('#code='.length, hash.indexOf('&')), /^[A-Za-z0-9_-]+$/, 'base64url without padding');
  const result = await page.evaluate(() => window.explorer.result);
  await page.close();

  const { page: again, problems } = await openPage(browser, hash);
  assert.equal(await again.evaluate(() => window.explorer.page.editor.state.doc.toString()), text);
  assert.equal(await again.$eval('#name', el => el.value), 'swap.c');
  assert.deepEqual(await again.evaluate(() => window.explorer.result), result);
  assert.deepEqual(problems, []);
  await again.close();
});

test('a link keeps every byte: CR, NUL, bytes above 127 (not UTF-8: one character each)', async () => {
  const source = 'main() {\r\n  print("\xe9\x80", 1);\r\n}\r\n// \x00 \x7f\r';
  const { page, problems } = await openPage(browser, fragmentOf(source));
  // CR LF is a line end in the editor, which the compiler reads alike; a lone CR stays.
  const folded = source.replace(/\r\n/g, '\n');
  assert.equal(await page.evaluate(() => window.explorer.page.source), folded);
  assert.equal(await page.evaluate(() => window.explorer.page.editor.state.doc.toString()), folded);
  const t3 = await page.evaluate(() => window.explorer.result.files.t3);
  assert.ok(t3.includes('#233') && t3.includes('#128'), 'the bytes of the string are 233 and 128');
  assert.deepEqual(problems, []);
  await page.close();
});

test('each view can be hidden and shown', async () => {
  const { page } = await openPage(browser);
  for (const [label, view] of [['view-lst', '#view-lst'], ['view-t3', '#view-t3'], ['view-obj', '#view-obj'], ['run-panel', '#run-panel']]) {
    const box = `[data-toggle="${label}"]`;
    await page.click(box);
    assert.equal(await page.$eval(view, el => el.hidden), true);
    await page.click(box);
    assert.equal(await page.$eval(view, el => el.hidden), false);
  }
  await page.click('[data-toggle="view-mix"]');
  assert.equal(await page.$eval('#view-mix', el => el.hidden), false);
  await page.close();
});

test('the object view names the header words and the opcodes', async () => {
  const { page } = await openPage(browser, fragmentOf('main() { print(7); }'));
  const lines = await viewText(page, '#lines-obj');
  // Call 5, Stop, Func 0 0, Lit 7, Print, Ret0: code top 15 (one more than its 14 bytes), data top 1.
  assert.deepEqual(lines, [
    '0000  2D EF            magic = 0x2DEF',
    '0002  00 01            version = 1',
    '0004  00 0F            code top = 15',
    '0006  00 01            data top = 1',
    '0008  00 00            reserved = 0',
    '000A  00 00            reserved = 0',
    '000C  00 00            reserved = 0',
    '000E  00 00            reserved = 0',
    '0010  0A 00 05             1 Call 5',
    '0013  0F                   4 Stop ',
    '0014  0B 00 00 00 00       5 Func 0 0',
    '0019  00 00 07            10 Lit 7',
    '001C  1E                  13 Print ',
    '001D  0D                  14 Ret0 ',
  ]);
  await page.close();
});

test('downloads hold the bytes the CLI writes, under its names', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-download-'));
  const { page } = await openPage(browser);
  await chooseExample(page, 'factorial.c');
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  const result = await page.evaluate(() => {
    const r = window.explorer.result;
    return { out: Array.from(r.files.out), lst: r.files.lst, t3: r.files.t3 };
  });
  for (const [button, file, expected] of [
    ['#save-out', 'factorial.out', Buffer.from(result.out)],
    ['#save-lst', 'factorial.lst', Buffer.from(result.lst, 'latin1')],
    ['#save-t3', 'factorial.t3', Buffer.from(result.t3, 'latin1')],
  ]) {
    await page.click(button);
    const target = path.join(dir, file);
    for (let i = 0; i < 200 && !fs.existsSync(target); ++i) await new Promise(r => setTimeout(r, 50));
    assert.ok(fs.existsSync(target), `${file} downloaded`);
    assert.deepEqual(fs.readFileSync(target), expected);
  }
  await page.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('hovering an opcode shows what it does', async () => {
  const { page } = await openPage(browser, fragmentOf('main() { print(7); }'));
  await page.hover('#lines-lst .op');
  assert.match(await page.$eval('#tip', el => (el.hidden ? '' : el.textContent)), /^Call p: /);
  const jal = await page.$$('#lines-t3 .op');
  let shown = '';
  for (const op of jal) {
    if (await op.evaluate(el => el.textContent) === 'jal') {
      await op.hover();
      shown = await page.$eval('#tip', el => el.textContent);
      break;
    }
  }
  assert.match(shown, /^jal rads label: call/);
  // The keyboard's cursor in the listing: line 3 is "    4 Stop ".
  await page.mouse.move(0, 0);
  await page.focus('#lines-lst');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.match(await page.$eval('#tip', el => (el.hidden ? '' : el.textContent)), /^Stop: end the program/);
  await page.close();
});

test('font size and theme for a classroom', async () => {
  const { page } = await openPage(browser);
  const size = () => page.$eval('.cm-content', el => parseFloat(getComputedStyle(el).fontSize));
  const before = await size();
  await page.click('#font-larger');
  await page.click('#font-larger');
  assert.equal(await size(), before + 4);
  await page.click('#theme');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  const background = await page.$eval('body', el => getComputedStyle(el).backgroundColor);
  assert.equal(background, 'rgb(23, 24, 28)');
  // The choice is remembered: the later tests start from the system's.
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('a local file opens into the editor', async () => {
  const { page } = await openPage(browser);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-open-'));
  const file = path.join(dir, 'mine.c');
  fs.writeFileSync(file, 'main() { print(99); }\n');
  const count = await page.evaluate(() => window.explorer.compiles);
  await (await page.$('#open')).uploadFile(file);
  await compiledAfter(page, count);
  assert.equal(await page.evaluate(() => window.explorer.page.editor.state.doc.toString()), 'main() { print(99); }\n');
  assert.equal(await page.$eval('#name', el => el.value), 'mine.c');
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('the screenshot for the README', async () => {
  const { page } = await openPage(browser);
  await page.setViewport({ width: 1600, height: 900 });
  await chooseExample(page, 'factorial.c');
  // The mouse on line 4 of the source marks its code in every view.
  // (The mouse moves there itself: hover() would scroll the line sideways.)
  const box = await (await page.$('.cm-content .cm-line:nth-child(4)')).boundingBox();
  await page.mouse.move(box.x + 40, box.y + box.height / 2);
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-shot-')), 'explorer.png');
  await page.screenshot({ path: out });
  const png = fs.readFileSync(out);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.equal(png.readUInt32BE(16), 1600);
  assert.equal(png.readUInt32BE(20), 900);
  // EXPLORER_UPDATE_SCREENSHOT=1 puts it where the README shows it.
  if (process.env.EXPLORER_UPDATE_SCREENSHOT) {
    fs.mkdirSync(path.join(root, 'docs'), { recursive: true });
    fs.copyFileSync(out, path.join(root, 'docs', 'explorer.png'));
  }
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  await page.close();
});
