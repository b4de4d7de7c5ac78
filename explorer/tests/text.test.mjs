// The bytes the page compiles and the links it reads and writes. Files
// are opened through the page's file input, text is typed into the
// editor, and each result is compared with the real `compile` binary's
// for a file of the same bytes (COMPILE_BINARY, default build/compile).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, compiledAfter, fragmentOf, root } from './browser.mjs';

const compileBinary = process.env.COMPILE_BINARY || path.join(root, 'build', 'compile');
const bytesNote = 'This file is not UTF-8 text: each byte is shown as one character, and the page compiles the file\'s own bytes.';

// {stdout, status, files: {out, lst, t3}} of the CLI for a file of these
// bytes, each file as one character per byte.
function runCli(bytes, name = 'prog.c') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-text-'));
  try {
    fs.writeFileSync(path.join(dir, name), bytes);
    const run = spawnSync(compileBinary, [name], { cwd: dir, encoding: 'latin1' });
    assert.equal(run.error, undefined, `cannot run ${compileBinary}`);
    const files = { out: null, lst: null, t3: null };
    const base = name.replace(/\.[^.]*$/, '');
    for (const kind of Object.keys(files)) {
      const file = path.join(dir, `${base}.${kind}`);
      if (fs.existsSync(file)) files[kind] = fs.readFileSync(file).toString('latin1');
    }
    return { stdout: run.stdout, status: run.status === 255 ? -1 : run.status, files };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const shownResult = page => page.evaluate(() => {
  const r = window.explorer.result;
  return { stdout: r.stdout, status: r.status, files: { out: r.files.out && String.fromCharCode(...r.files.out), lst: r.files.lst, t3: r.files.t3 } };
});

// Opens a file of these bytes through the file input.
async function openFile(page, bytes, name = 'prog.c') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-upload-'));
  try {
    fs.writeFileSync(path.join(dir, name), bytes);
    const count = await page.evaluate(() => window.explorer.compiles);
    await (await page.$('#open')).uploadFile(path.join(dir, name));
    await compiledAfter(page, count);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const editorText = page => page.evaluate(() => window.explorer.page.editor.state.doc.toString());
const noteShown = page => page.$eval('#text-note', el => (el.hidden ? '' : el.textContent));

// Types text at `at` in the editor (at the end when left out).
async function typeAt(page, text, at) {
  await page.click('.cm-content');
  await page.evaluate(n => {
    const view = window.explorer.page.editor;
    const pos = n ?? view.state.doc.length;
    view.dispatch({ selection: { anchor: pos } });
  }, at ?? null);
  const before = await editorText(page);
  await page.keyboard.type(text);
  // The compile of the last keystroke's text.
  await page.waitForFunction(b => {
    const doc = window.explorer.page.editor.state.doc.toString();
    return doc !== b && window.explorer.page.text === doc;
  }, {}, before);
}

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

const latin1 = text => Buffer.from(text, 'latin1');
const utf8 = text => Buffer.from(text, 'utf8');
const program = 'main() {\n  // Grüße, café\n  print("Grüße café\\n");\n}\n';
const crlf = text => text.replace(/\n/g, '\r\n');

test('opened files compile as their own bytes and show as text, or byte for byte with a note', async () => {
  const cut = utf8(program).subarray(0, utf8(program).indexOf(0xbc));
  const { page, problems } = await openPage(browser);
  const cases = [
    // [title, file bytes, text shown, note shown]
    ['UTF-8', utf8(program), program, false],
    ['Latin-1', latin1(program), program, true],
    ['UTF-8 with CR LF', utf8(crlf(program)), program, false],
    ['Latin-1 with CR LF', latin1(crlf(program)), program, true],
    ['UTF-8 with a byte order mark', Buffer.concat([utf8('\ufeff'), utf8(program)]), `\ufeff${program}`, false],
    ['UTF-8 cut inside a character', cut, cut.toString('latin1'), true],
    ['an error in a UTF-8 line', utf8('main() {\n  x = "ü";\n  ü = 1;\n}\n'), 'main() {\n  x = "ü";\n  ü = 1;\n}\n', false],
    ['a lone CR and CR CR LF', utf8('main() {\r  print("a\r\r\nb");\r\n}\r\n'), 'main() {\r  print("a\r\r\nb");\n}\n', false],
  ];
  for (const [title, bytes, text, note] of cases) {
    await openFile(page, bytes);
    assert.deepEqual(await shownResult(page), runCli(bytes), title);
    assert.equal(await editorText(page), text, title);
    assert.equal((await noteShown(page)).startsWith(bytesNote), note, title);
    if (!/[\r\ufeff]/.test(text)) assert.equal(await page.$$eval('.cm-specialChar', els => els.length), 0, `${title}: no character shown as a box`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('typed text compiles as a UTF-8 file of the same text', async () => {
  const start = 'main() {\n  print("x\\n");\n}\n';
  const { page } = await openPage(browser, fragmentOf(start));
  await typeAt(page, 'Grüße café € 😀', start.indexOf('x'));
  const typed = start.replace('x', 'Grüße café € 😀x');
  assert.equal(await editorText(page), typed);
  assert.deepEqual(await shownResult(page), runCli(utf8(typed)));
  assert.equal(await noteShown(page), '');
  await page.close();
});

test('in a file that is not UTF-8, typed characters up to ÿ are bytes and the others their UTF-8 bytes', async () => {
  const { page } = await openPage(browser);
  const file = latin1('main() {\n  print("\xe9\\n");\n}\n');
  await openFile(page, file);
  await typeAt(page, 'ü€', file.indexOf(0xe9));
  const want = Buffer.concat([latin1('main() {\n  print("\xfc'), utf8('€'), latin1('\xe9\\n");\n}\n')]);
  assert.deepEqual(await shownResult(page), runCli(want));
  assert.match(await noteShown(page), /compiled as its UTF-8 bytes/);
  await page.close();
});

test('a source is refused by its UTF-8 length, CR LF counted as one, as the CLI refuses it', async () => {
  const { page } = await openPage(browser);
  const fill = n => `main() { }\n//${'x'.repeat(n - 14)}\n`;
  const cases = [
    ['10000 bytes', utf8(fill(10000))],
    ['10001 bytes', utf8(fill(10001))],
    ['5009 characters, 10004 bytes', utf8(`main() { }\n//${'é'.repeat(4995)}\n`)],
    ['CR LF folding to 10000 bytes', utf8(crlf(`${'\n'.repeat(9000)}${fill(1000)}`))],
    ['CR LF folding to 10001 bytes', utf8(crlf(`${'\n'.repeat(9000)}${fill(1001)}`))],
    ['1 MB', utf8(fill(1_000_000))],
  ];
  for (const [title, bytes] of cases) {
    await openFile(page, bytes);
    assert.deepEqual(await shownResult(page), runCli(bytes), title);
  }
  await page.close();
});

test('downloads hold the bytes the CLI writes for the file, under its names', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-download-'));
  const cli = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-download-cli-'));
  try {
    const { page } = await openPage(browser);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    for (const [name, bytes] of [['grüße.c', utf8(crlf(program))], ['latin.c', latin1(program)]]) {
      await openFile(page, bytes, name);
      fs.writeFileSync(path.join(cli, name), bytes);
      assert.equal(spawnSync(compileBinary, [name], { cwd: cli }).status, 0);
      const base = name.replace(/\.c$/, '');
      for (const kind of ['out', 'lst', 't3']) {
        await page.click(`#save-${kind}`);
        const target = path.join(dir, `${base}.${kind}`);
        for (let i = 0; i < 200 && !fs.existsSync(target); ++i) await new Promise(r => setTimeout(r, 50));
        assert.ok(fs.existsSync(target), `${target} downloaded; found ${fs.readdirSync(dir)}`);
        assert.deepEqual(fs.readFileSync(target), fs.readFileSync(path.join(cli, `${base}.${kind}`)), `${name} .${kind}`);
      }
    }
    await page.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(cli, { recursive: true, force: true });
  }
});

test('a link carries the UTF-8 bytes; an old link of other bytes opens byte for byte', async () => {
  const cases = [
    [utf8(program), program, false],
    [latin1(program), program, true],
  ];
  for (const [bytes, text, note] of cases) {
    const { page, problems } = await openPage(browser, `#code=${bytes.toString('base64url')}`);
    assert.equal(await editorText(page), text);
    assert.equal((await noteShown(page)).startsWith('The source in this link is not UTF-8 text: each byte is shown as one character, and the page compiles the link\'s own bytes.'), note);
    assert.deepEqual(await shownResult(page), runCli(bytes));
    assert.equal(await page.evaluate(() => window.explorer.linkError), null);
    await typeAt(page, ' ');
    const want = Buffer.concat([bytes, latin1(' ')]).toString('base64url');
    await page.waitForFunction(w => location.hash === `#code=${w}`, {}, want);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('a link that cannot be read says what is wrong, keeps the address and offers its text', async () => {
  const good = utf8('main() { print(1); }\n').toString('base64url');
  const cases = [
    // [fragment, field named, words, the editor has the starter]
    ['#code=bWFpbigp!HsgfQo', 'code', /“!” at character 9/, true],
    ['#code=bWFpbigpIHsgfQoK0', 'code', /left over/, true],
    [`#code=${good}&step=x2`, 'step', /“x2”/, false],
    [`#code=${good}&bp=3,a`, 'bp', /“3,a”/, false],
    [`#code=${good}&views=listing,trees`, 'views', /“trees”, which is not a pane/, false],
    [`#code=${good}&name=%E0%A4`, 'name', /“%E0%A4”/, false],
    [`#code=${good}&embed=yes`, 'embed', /“yes”/, false],
  ];
  for (const [fragment, field, words, starter] of cases) {
    const { page, problems } = await openPage(browser, fragment);
    const error = await page.evaluate(() => window.explorer.linkError);
    assert.match(error, new RegExp(`its ${field} field`), fragment);
    assert.match(error, words, fragment);
    const shown = await page.$eval('#link-error', el => ({ hidden: el.hidden, text: el.querySelector('p').textContent, link: el.querySelector('textarea').value }));
    assert.equal(shown.hidden, false, fragment);
    assert.ok(shown.text.startsWith(error), fragment);
    assert.equal(shown.text.includes('starter program'), starter, fragment);
    assert.equal(new URL(shown.link).hash, fragment, 'the link to copy is the link as it came');
    if (!starter) assert.equal(await editorText(page), 'main() { print(1); }\n', 'what could be read is opened');
    // A compile and more than the address's write interval later, the
    // address is as it came; an edit writes it anew.
    await new Promise(r => setTimeout(r, 400));
    assert.equal(await page.evaluate(() => location.hash), fragment, fragment);
    await typeAt(page, '\n');
    const want = `code=${utf8(await editorText(page)).toString('base64url')}`;
    await page.waitForFunction(w => location.hash.startsWith(`#${w}`), {}, want);
    assert.deepEqual(problems, [], fragment);
    await page.close();
  }
});

test('the link keeps the file name and chooses the panes', async () => {
  const code = utf8('main() { print(1); }\n').toString('base64url');
  const { page } = await openPage(browser, `#code=${code}&name=gr%C3%BC%C3%9Fe.c&views=listing,run`);
  assert.equal(await page.$eval('#name', el => el.value), 'grüße.c');
  const panes = () => page.evaluate(() => ['view-lst', 'view-t3', 'view-obj', 'view-mix', 'run-panel'].map(id => {
    const el = document.getElementById(id);
    return el.hidden || getComputedStyle(el).display === 'none' ? '-' : id;
  }));
  assert.deepEqual(await panes(), ['view-lst', '-', '-', '-', 'run-panel']);
  assert.ok((await page.$$eval('#lines-lst .ln', els => els.length)) > 0, 'the listing is drawn');
  // Ticking a box and renaming the file write the address.
  await page.click('[data-toggle="view-t3"]');
  await page.waitForFunction(() => location.hash.includes('views=listing,assembly,run'));
  await page.click('#name', { clickCount: 3 });
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.keyboard.type('a b.c');
  await compiledAfter(page, count);
  await page.waitForFunction(() => location.hash.includes('&name=a%20b.c&'));
  assert.match(await page.evaluate(() => location.hash), /^#code=[\w-]+&name=a%20b\.c&views=listing,assembly,run$/);
  // Read back in a fresh page.
  const hash = await page.evaluate(() => location.hash);
  const { page: again } = await openPage(browser, hash);
  assert.equal(await again.$eval('#name', el => el.value), 'a b.c');
  assert.deepEqual(await again.evaluate(() => window.explorer.result.status), 0);
  await again.close();
  await page.close();
});

test('embedded, the page shows the editor and the chosen panes only', async () => {
  const code = utf8('main() { print(1); }\n').toString('base64url');
  const { page } = await openPage(browser, `#code=${code}&views=assembly&embed=1`);
  const shown = await page.evaluate(() => Object.fromEntries(['header', '#editor', '#view-lst', '#view-t3', '#run-panel'].map(s => {
    const el = document.querySelector(s);
    return [s, el.getBoundingClientRect().height > 0];
  })));
  assert.deepEqual(shown, { header: false, '#editor': true, '#view-lst': false, '#view-t3': true, '#run-panel': false });
  await page.close();
});

test('a source longer than the compiler accepts is not written into the address, and the page says so', async () => {
  const { page } = await openPage(browser);
  await page.waitForFunction(() => location.hash.startsWith('#code='));
  const long = utf8(`main() { }\n//${'é'.repeat(5000)}\n`);
  await openFile(page, long);
  await page.waitForFunction(() => !location.hash.includes('code='));
  const note = await page.$eval('#link-note', el => (el.hidden ? '' : el.textContent));
  assert.match(note, /up to 10000 bytes/);
  assert.match(note, /not in the address/);
  // Cut back to the limit, it is written again and the note goes.
  await page.evaluate(() => {
    const view = window.explorer.page.editor;
    const doc = view.state.doc.toString();
    view.dispatch({ changes: { from: doc.indexOf('é'), to: doc.indexOf('é') + 10 } });
  });
  await page.waitForFunction(() => location.hash.includes('code='));
  assert.equal(await page.$eval('#link-note', el => el.hidden), true);
  await page.close();
});

test('an address changed by hand is read again: a broken one is said so and the program stays', async () => {
  const code = utf8('main() { print(1); }\n').toString('base64url');
  const { page, problems } = await openPage(browser, `#code=${code}`);
  await page.evaluate(() => { location.hash = '#code=ab!c'; });
  await page.waitForFunction(() => window.explorer.linkError !== null);
  assert.match(await page.$eval('#link-error p', el => el.textContent), /“!” at character 3.*keeps the program it had/);
  assert.equal(await editorText(page), 'main() { print(1); }\n');
  await new Promise(r => setTimeout(r, 400));
  assert.equal(await page.evaluate(() => location.hash), '#code=ab!c');
  // A good link then opens its program and the message goes.
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.evaluate(h => { location.hash = h; }, `#code=${utf8('main() { print(2); }\n').toString('base64url')}&name=two.c`);
  await compiledAfter(page, count);
  assert.equal(await editorText(page), 'main() { print(2); }\n');
  assert.equal(await page.$eval('#name', el => el.value), 'two.c');
  assert.equal(await page.evaluate(() => window.explorer.linkError), null);
  assert.equal(await page.$eval('#link-error', el => el.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});
