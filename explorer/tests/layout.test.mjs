// The page's layout at the sizes it is used at: a phone (390x844), a
// laptop or projector (1280x720) and large screens (1400x900, 1920x1080).
// Every pane is wide enough to read, nothing is cut off, a larger text
// reflows, the splitters move by pointer and keys and remember their
// places, the interleaved view stands in place of the other three, a phone
// shows one pane at a time behind tabs, and printing gives every row.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, fragmentOf, root } from './browser.mjs';
import { openProgram, press } from './run_helpers.mjs';

const compileBinary = process.env.COMPILE_BINARY || path.join(root, 'build', 'compile');
const factorial = fs.readFileSync(path.join(root, 'examples', 'factorial.c'), 'latin1');

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

// Each test starts from the layout a first visit has.
async function fresh(size, fragment = '') {
  const opened = await openPage(browser, fragment);
  await opened.page.evaluate(() => localStorage.clear());
  await opened.page.setViewport(size);
  await opened.page.reload({ waitUntil: 'load' });
  await opened.page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.explorer?.result);
  return opened;
}

// The panes in sight: name -> {width, height, left, top}.
const panes = page => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-pane]')]
  .filter(el => el.getClientRects().length > 0)
  .map(el => {
    const b = el.getBoundingClientRect();
    return [el.dataset.pane, { width: b.width, height: b.height, left: b.left, top: b.top }];
  })));

// Elements whose content is wider than they are (cut off, or pushing the
// page sideways): the page itself, the header, each pane and the tab bar.
// The views and the editor scroll their lines inside and are not counted.
const overflowing = page => page.evaluate(() => {
  const els = [document.documentElement, document.querySelector('header'), document.getElementById('pane-tabs'),
    ...document.querySelectorAll('[data-pane]')];
  return els.filter(el => el.getClientRects().length > 0 && el.scrollWidth > el.clientWidth + 1)
    .map(el => `${el.dataset.pane || el.id || el.tagName}: ${el.scrollWidth} > ${el.clientWidth}`);
});

// The run panel's register tables that do not fit the box they scroll in.
const cutRegisters = page => page.evaluate(() => {
  const cut = [];
  for (const table of document.querySelectorAll('#run-panel table.registers')) {
    const panel = document.getElementById('run-panel').getBoundingClientRect();
    if (table.getBoundingClientRect().right > panel.right + 1) cut.push(`table ends at ${table.getBoundingClientRect().right} > ${panel.right}`);
    for (let el = table.parentElement; el && el.id !== 'run-panel'; el = el.parentElement) {
      if (el.scrollWidth > el.clientWidth + 1) cut.push(`${el.className || el.tagName}: ${el.scrollWidth} > ${el.clientWidth}`);
    }
  }
  return cut;
});

const wide = [
  { width: 1280, height: 720 },
  { width: 1400, height: 900 },
  { width: 1920, height: 1080 },
];

test('on wide screens every pane is at least 320 px wide and nothing is cut off', async () => {
  for (const size of wide) {
    const { page, problems } = await fresh(size);
    const shown = await panes(page);
    assert.deepEqual(Object.keys(shown).sort(), ['assembly', 'editor', 'listing', 'object', 'run'], `${size.width}`);
    for (const [name, box] of Object.entries(shown)) {
      assert.ok(box.width >= 320, `${size.width}x${size.height}: ${name} is ${box.width} px wide`);
      assert.ok(box.left >= 0 && box.left + box.width <= size.width + 0.5, `${size.width}: ${name} lies within the page`);
    }
    assert.deepEqual(await overflowing(page), [], `${size.width}x${size.height}`);
    assert.equal(await page.$eval('#pane-tabs', el => getComputedStyle(el).display), 'none');
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('at 1280x720 the run panel shows its registers whole while running', async () => {
  const { page, problems } = await openProgram(browser, factorial, '&bp=3');
  await page.evaluate(() => localStorage.clear());
  await page.setViewport({ width: 1280, height: 720 });
  for (let i = 0; i < 6; ++i) await press(page, 'F5');
  const run = (await panes(page)).run;
  assert.ok(run.width >= 320, `the run panel is ${run.width} px wide`);
  assert.ok(await page.$$eval('#run-panel table.registers', ts => ts.length) >= 2);
  assert.deepEqual(await cutRegisters(page), []);
  assert.deepEqual(await overflowing(page), []);
  assert.deepEqual(problems, []);
  await page.close();
});

// On a narrow page the header's controls are behind its Menu button.
async function openMenu(page) {
  if (await page.$eval('#header-menu', b => b.getClientRects().length > 0 && b.getAttribute('aria-expanded') === 'false')) {
    await page.click('#header-menu');
  }
}

test('at 22 px text every pane reflows: nothing is cut off, long lines scroll in their view', async () => {
  // A source line longer than any pane is wide, which the assembly's
  // comment of the statement repeats (on its 26th line).
  const long = `main() {\n  y = 1; // ${'a long comment '.repeat(15)}\n  print(y);\n}\n`;
  for (const size of [{ width: 1280, height: 720 }, { width: 1920, height: 1080 }, { width: 390, height: 844 }]) {
    const { page, problems } = await fresh(size, fragmentOf(long));
    await openMenu(page);
    for (let i = 0; i < 4; ++i) await page.click('#font-larger');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--font-size').trim()), '22px');
    await new Promise(resolve => setTimeout(resolve, 200));
    assert.equal(await page.$eval('.cm-content', el => getComputedStyle(el).fontSize), '22px');
    // The listing's rows follow the text: 1.4 times its size, all drawn.
    const rows = await page.$$eval('#lines-lst .ln', els => els.map(e => e.getBoundingClientRect().height));
    if (size.width >= 900) {
      assert.ok(rows.length > 5 && rows.every(h => Math.abs(h - 30.8) < 0.5), `rows ${rows}`);
      for (const [name, box] of Object.entries(await panes(page))) assert.ok(box.width >= 320, `${size.width}: ${name} ${box.width}`);
    }
    assert.deepEqual(await overflowing(page), [], `${size.width}x${size.height}`);
    // The long source line scrolls inside the editor, the long assembly line inside its view.
    assert.ok(await page.$eval('.cm-scroller', el => el.scrollWidth > el.clientWidth), 'the editor scrolls sideways');
    if (size.width >= 900) assert.ok(await page.$eval('#lines-t3', el => el.scrollWidth > el.clientWidth), 'the assembly scrolls sideways');
    assert.deepEqual(problems, []);
    await page.close();
  }
});

const splitterOf = (page, controls) => page.$(`[role="separator"][aria-controls="${controls}"]`);
const widthOf = (page, id) => page.$eval(`#${id}`, el => el.getBoundingClientRect().width);

test('the splitters move by pointer and by keys, and the widths come back after a reload', async () => {
  const { page, problems } = await fresh({ width: 1920, height: 1080 });
  const bars = await page.$$eval('[role="separator"]', els => els.map(e => ({
    shown: e.getClientRects().length > 0, controls: e.getAttribute('aria-controls'), now: Number(e.getAttribute('aria-valuenow')),
    focusable: e.tabIndex === 0, label: e.getAttribute('aria-label'),
  })));
  assert.deepEqual(bars.map(b => [b.shown, b.controls, b.focusable]), [[true, 'source-pane', true], [true, 'run-panel', true]]);
  assert.deepEqual(bars.map(b => b.label), ['Resize the editor and the outputs', 'Resize the outputs and the run panel']);
  const editor0 = await widthOf(page, 'source-pane');
  assert.equal(bars[0].now, Math.round((editor0 + 3) / 1920 * 100), 'the position is the share of the width left of it');

  // The mouse drags the editor's splitter 200 px to the right.
  const box = await (await splitterOf(page, 'source-pane')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 300);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 100, box.y + 300, { steps: 4 });
  await page.mouse.move(box.x + box.width / 2 + 200, box.y + 300, { steps: 4 });
  await page.mouse.up();
  const editor1 = await widthOf(page, 'source-pane');
  assert.ok(Math.abs(editor1 - (editor0 + 200)) < 2, `${editor0} -> ${editor1}`);

  // Keys: Left twice on the run panel's splitter widens the run panel by
  // two steps of 2% of the width; Right once narrows it by one.
  const run0 = await widthOf(page, 'run-panel');
  const runBar = await splitterOf(page, 'run-panel');
  const now0 = await runBar.evaluate(e => Number(e.getAttribute('aria-valuenow')));
  await runBar.focus();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  const run1 = await widthOf(page, 'run-panel');
  assert.ok(Math.abs(run1 - (run0 + 2 * 0.02 * 1920)) < 2, `${run0} -> ${run1}`);
  assert.equal(await runBar.evaluate(e => Number(e.getAttribute('aria-valuenow'))), now0 - 4);
  await page.keyboard.press('ArrowRight');
  const run2 = await widthOf(page, 'run-panel');
  assert.ok(Math.abs(run2 - (run1 - 0.02 * 1920)) < 2, `${run1} -> ${run2}`);
  // Home takes the editor's splitter as far left as it goes: 320 px.
  await (await splitterOf(page, 'source-pane')).focus();
  await page.keyboard.press('Home');
  assert.ok(Math.abs(await widthOf(page, 'source-pane') - 320) < 1);
  await page.keyboard.press('End');
  const outputs = await widthOf(page, 'outputs');
  assert.ok(Math.abs(outputs - 320) < 1, `End leaves the outputs their least width: ${outputs}`);
  await page.keyboard.press('PageUp');
  const editor2 = await widthOf(page, 'source-pane');

  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.explorer?.result);
  assert.ok(Math.abs(await widthOf(page, 'source-pane') - editor2) < 1, 'the editor keeps its width');
  assert.ok(Math.abs(await widthOf(page, 'run-panel') - run2) < 1, 'the run panel keeps its width');

  // With the outputs hidden, one splitter stands between editor and run panel.
  for (const id of ['view-lst', 'view-t3', 'view-obj']) await page.click(`[data-toggle="${id}"]`);
  const left = await page.$$eval('[role="separator"]', els => els.filter(e => e.getClientRects().length > 0).map(e => e.getAttribute('aria-label')));
  assert.deepEqual(left, ['Resize the editor and the run panel']);
  const sum = (await widthOf(page, 'source-pane')) + (await widthOf(page, 'run-panel'));
  assert.ok(Math.abs(sum - (1920 - 6)) < 1.5, `the two fill the page: ${sum}`);
  assert.deepEqual(problems, []);
  await page.close();
});

// The boxes of the views the interleaved view stands for, its own and the run panel's.
const boxes = page => page.$$eval('[data-toggle]', els => Object.fromEntries(els
  .filter(e => ['view-lst', 'view-t3', 'view-obj', 'view-mix', 'run-panel'].includes(e.dataset.toggle))
  .map(e => [e.dataset.toggle, [e.checked, e.disabled]])));

test('the interleaved view stands in place of the listing, assembly and object file', async () => {
  const { page, problems } = await fresh({ width: 1280, height: 720 });
  await page.click('[data-toggle="view-obj"]');
  await page.click('[data-toggle="view-mix"]');
  await page.waitForSelector('#lines-mix .ln');
  assert.deepEqual(Object.keys(await panes(page)).sort(), ['editor', 'interleaved', 'run']);
  assert.ok((await panes(page)).interleaved.width >= 320);
  // The boxes of the three wait as they were, not to be changed meanwhile.
  assert.deepEqual(await boxes(page), {
    'view-lst': [true, true], 'view-t3': [true, true], 'view-obj': [false, true], 'view-mix': [true, false], 'run-panel': [true, false],
  });
  await page.click('[data-toggle="view-mix"]');
  assert.deepEqual(Object.keys(await panes(page)).sort(), ['assembly', 'editor', 'listing', 'run']);
  assert.deepEqual(await boxes(page), {
    'view-lst': [true, false], 'view-t3': [true, false], 'view-obj': [false, false], 'view-mix': [false, false], 'run-panel': [true, false],
  });
  assert.ok((await page.$$eval('#lines-lst .ln', els => els.length)) > 5, 'the listing is drawn again');
  assert.deepEqual(problems, []);
  await page.close();
});

const tabState = page => page.$$eval('[role="tab"]', els => els.filter(e => !e.hidden).map(e =>
  `${e.textContent}${e.getAttribute('aria-selected') === 'true' ? '*' : ''}${document.activeElement === e ? ' (focus)' : ''}`));

test('on a phone one pane at a time is shown, chosen by tabs with the mouse or the keys', async () => {
  const { page, problems } = await fresh({ width: 390, height: 844 });
  assert.deepEqual(await tabState(page), ['Editor*', 'Outputs', 'Run']);
  const tablist = await page.$eval('[role="tablist"]', el => el.getClientRects().length > 0);
  assert.ok(tablist, 'the tab bar is shown');
  const only = async name => {
    const shown = await panes(page);
    const names = Object.keys(shown).filter(n => n === name || (name === 'outputs' && ['listing', 'assembly', 'object'].includes(n)));
    assert.deepEqual(Object.keys(shown).sort(), names.sort());
    for (const box of Object.values(shown)) assert.ok(Math.abs(box.width - 390) < 1, `full width: ${box.width}`);
    return shown;
  };
  await only('editor');
  // The editor fills the height left below the header and the tabs.
  const editor = (await panes(page)).editor;
  assert.ok(editor.height > 500 && editor.top + editor.height <= 844.5, JSON.stringify(editor));

  await page.click('#tab-outputs');
  assert.deepEqual(await tabState(page), ['Editor', 'Outputs* (focus)', 'Run']);
  const views = await only('outputs');
  assert.ok(views.listing.top < views.assembly.top && views.assembly.top < views.object.top, 'one under the other');
  assert.ok(views.listing.height > 200, `a view shows more than a few lines: ${views.listing.height}`);
  assert.ok(await page.$$eval('#lines-lst .ln', els => els.length) > 5);
  assert.equal(await page.$eval('#outputs', el => el.getAttribute('role')), 'tabpanel');

  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await tabState(page), ['Editor', 'Outputs', 'Run* (focus)']);
  await only('run');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await tabState(page), ['Editor* (focus)', 'Outputs', 'Run']);
  await page.keyboard.press('End');
  assert.deepEqual(await tabState(page), ['Editor', 'Outputs', 'Run* (focus)']);
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await tabState(page), ['Editor', 'Outputs* (focus)', 'Run']);
  await page.keyboard.press('Home');
  assert.deepEqual(await tabState(page), ['Editor* (focus)', 'Outputs', 'Run']);

  // Unticking Run takes its tab away; the page never scrolls sideways.
  await openMenu(page);
  await page.click('[data-toggle="run-panel"]');
  assert.deepEqual(await tabState(page), ['Editor*', 'Outputs']);
  assert.deepEqual(await overflowing(page), []);
  // Typing in the editor tab still recompiles.
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.click('.cm-content');
  await page.keyboard.type('\n// more');
  await page.waitForFunction(n => window.explorer.compiles > n, {}, count);

  // Wider again: the columns side by side, the tabs gone.
  await page.setViewport({ width: 1280, height: 720 });
  // The page hears of the new width from its media query, after the resize.
  await page.waitForFunction(() => document.getElementById('outputs').getAttribute('role') === null, { timeout: 2000 });
  assert.deepEqual(Object.keys(await panes(page)).sort(), ['assembly', 'editor', 'listing', 'object']);
  assert.deepEqual(problems, []);
  await page.close();
});

// The listing's lines as the real compiler writes them.
function listingOf(source) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'layout-print-'));
  try {
    fs.writeFileSync(path.join(dir, 'prog.c'), Buffer.from(source, 'latin1'));
    const compiled = spawnSync(compileBinary, ['prog.c'], { cwd: dir });
    if (compiled.error) throw compiled.error;
    const lst = fs.readFileSync(path.join(dir, 'prog.lst'), 'latin1');
    return lst.replace(/\n$/, '').split('\n');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('printing gives every view whole, one after the other, without the controls', async () => {
  const body = Array.from({ length: 300 }, (_, i) => `  x = x + ${i};\n`).join('');
  const source = `main() {\n  x = 0;\n${body}  print(x);\n}\n`;
  const expected = listingOf(source);
  assert.ok(expected.length > 1000, `a long listing: ${expected.length} lines`);
  const { page, problems } = await fresh({ width: 1280, height: 720 }, fragmentOf(source));
  const inSight = await page.$$eval('#lines-lst .ln', els => els.length);
  assert.ok(inSight < expected.length / 4, `the screen draws only the rows in sight (${inSight})`);

  await page.emulateMediaType('print');
  await page.waitForSelector('#print-copy');
  const copy = await page.evaluate(() => ({
    parts: [...document.querySelectorAll('#print-copy [data-print]')].map(s => s.dataset.print),
    listing: [...document.querySelectorAll('#print-copy [data-print="listing"] .ln')].map(l => l.textContent),
    source: document.querySelector('#print-copy [data-print="editor"] pre').textContent,
    hidden: ['header', '#panes', '#pane-tabs'].map(s => getComputedStyle(document.querySelector(s)).display),
  }));
  assert.deepEqual(copy.parts, ['editor', 'listing', 'assembly', 'object']);
  assert.deepEqual(copy.listing.map(l => l.trimEnd()), expected.map(l => l.trimEnd()));
  assert.equal(copy.source, source);
  assert.deepEqual(copy.hidden, ['none', 'none', 'none']);

  // A PDF of the page holds the long listing over many pages.
  const pdf = Buffer.from(await page.pdf({ format: 'A4' }));
  assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
  const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page\b/g) || []).length;
  assert.ok(pages > 20, `${pages} pages`);
  await page.emulateMediaType('screen');
  await page.waitForFunction(() => !document.getElementById('print-copy'));
  assert.equal(await page.$('#print-copy'), null, 'the copy is gone after printing');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the screenshots of the three layouts for the README', async () => {
  for (const [width, height] of [[390, 844], [1280, 720], [1920, 1080]]) {
    const { page } = await fresh({ width, height });
    const count = await page.evaluate(() => window.explorer.compiles);
    await page.select('#examples', 'factorial.c');
    await page.waitForFunction(n => window.explorer.compiles > n, {}, count);
    const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-shot-')), `explorer-${width}.png`);
    await page.screenshot({ path: out });
    const png = fs.readFileSync(out);
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [width, height]);
    // EXPLORER_UPDATE_SCREENSHOT=1 puts them where the README shows them.
    if (process.env.EXPLORER_UPDATE_SCREENSHOT) {
      fs.mkdirSync(path.join(root, 'docs'), { recursive: true });
      fs.copyFileSync(out, path.join(root, 'docs', `explorer-${width}.png`));
    }
    fs.rmSync(path.dirname(out), { recursive: true, force: true });
    await page.close();
  }
});
