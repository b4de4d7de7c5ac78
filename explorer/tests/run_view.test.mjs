// The run view's controls explain themselves: each button shows its word
// and its key and the toolbar wraps on a phone; the time line seeks over
// the steps run so far; each stop is said once to a screen reader; and
// breakpoints come from the editor's line numbers, the listing and the
// assembly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { openProgram, press, shown, squares } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const program = squares;

const breakpointsShown = page => page.$$eval('.cm-breakpoint-gutter .cm-gutterElement', els =>
  els.map((el, i) => (el.textContent === '●' ? i : 0)).filter(Boolean));
const hashBreakpoints = page => page.evaluate(() => location.hash.match(/&bp=([\d,]+)/)?.[1] ?? '');

test('each button shows its word and its key; on a phone the toolbar wraps', async () => {
  const { page, problems } = await openProgram(browser, program);
  const buttons = await page.$$eval('.run-toolbar button[data-op]', bs => Object.fromEntries(bs.map(b => [b.dataset.op, b.textContent])));
  const expected = {
    step: 'Step F7', line: 'Line F8', over: 'Over F10', out: 'Out F11', run: 'Run F5', pause: 'Pause F6',
    cursor: 'To cursor F4', reset: 'Reset F2', back: 'Back Shift+F7', backLine: 'Back line Shift+F8',
    backOver: 'Back over Shift+F10', backOut: 'Back out Shift+F11', backRun: 'Back run Shift+F5', toggle: 'Breakpoint F9',
  };
  assert.deepEqual(buttons, expected);
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.click('#tab-run');
  const fit = await page.evaluate(() => {
    const panel = document.getElementById('run-panel').getBoundingClientRect();
    const out = [];
    for (const el of document.querySelectorAll('.run-toolbar, .run-timeline, .run-toolbar button')) {
      const r = el.getBoundingClientRect();
      if (r.right > panel.right + 1 || r.left < panel.left - 1) out.push(`${el.textContent}: ${r.left}-${r.right}`);
      if (el.scrollWidth > el.clientWidth + 1) out.push(`${el.className || el.textContent} scrolls`);
    }
    const toolbar = document.querySelector('.run-toolbar');
    return { out, rows: new Set([...toolbar.querySelectorAll('button')].map(b => Math.round(b.getBoundingClientRect().top))).size };
  });
  assert.deepEqual(fit.out, []);
  assert.ok(fit.rows > 1, 'the buttons wrap onto more rows');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the time line seeks over the steps run so far, by keys', async () => {
  const { page, problems } = await openProgram(browser, program);
  const slider = '.run-timeline input[type="range"]';
  assert.deepEqual(await page.$eval(slider, el => [el.disabled, el.max]), [false, '0'], 'nothing run yet');
  for (let i = 0; i < 6; ++i) await press(page, 'F7');
  assert.deepEqual(await page.$eval(slider, el => [el.disabled, el.max, el.value]), [false, '6', '6']);
  await page.focus(slider);
  // Each key is a seek, a control of its own that the panel answers.
  const key = async k => {
    const stops = await page.evaluate(() => Number(document.querySelector('.run-panel').dataset.stops));
    await page.keyboard.press(k);
    await page.waitForFunction(n => Number(document.querySelector('.run-panel').dataset.stops) > n &&
      document.querySelector('.run-panel').dataset.running === 'false', {}, stops);
  };
  await key('Home');
  assert.equal((await shown(page, 't3')).steps, 0);
  assert.equal((await shown(page, 'icode')).steps, 0);
  await key('ArrowRight');
  await key('ArrowRight');
  assert.equal((await shown(page, 't3')).steps, 2);
  assert.equal(await page.$eval('[data-timeline-at]', el => el.textContent), 'step 2 of 6', 'the steps run so far stay');
  await key('End');
  assert.equal((await shown(page, 't3')).steps, 6);
  assert.deepEqual(problems, []);
  await page.close();
});

test('each stop is said once, not each update while running; the status line is no live region', async () => {
  const { page } = await openProgram(browser, 'main() {\n  while (1) { x = x + 1; }\n}\n');
  assert.equal(await page.$eval('.run-status', el => el.closest('[aria-live], [role="status"], [role="alert"]')), null);
  await page.evaluate(() => {
    window.said = [];
    new MutationObserver(() => window.said.push(document.getElementById('announcer').textContent.trim()))
      .observe(document.getElementById('announcer'), { childList: true, characterData: true, subtree: true });
  });
  await press(page, 'F7');
  await press(page, 'F7');
  await page.keyboard.press('F5');
  await page.waitForFunction(() => document.querySelector('.run-panel').dataset.running === 'true');
  // Several updates of the running machines come and go unsaid.
  await new Promise(r => setTimeout(r, 500));
  await press(page, 'F6');
  await new Promise(r => setTimeout(r, 100));
  // The compile's outcome is said there too.
  const said = (await page.evaluate(() => window.said)).filter(t => t.startsWith('target:'));
  const status = await page.$eval('.run-status', el => el.textContent);
  assert.equal(said.length, 3, JSON.stringify(said));
  assert.ok(said[0].startsWith('target: step 1; icode: step 1'), said[0]);
  assert.ok(said[1].startsWith('target: step 2; icode: step 2'), said[1]);
  assert.equal(said[2], status);
  await page.close();
});

test('a click on a line number sets and clears a breakpoint', async () => {
  const { page, problems } = await openProgram(browser, program);
  const number = n => page.evaluate(line => {
    const el = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].find(e => e.textContent === String(line));
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, n);
  let at = await number(3);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => /&bp=3$/.test(location.hash));
  assert.equal((await breakpointsShown(page)).length, 1);
  await press(page, 'F5');
  assert.equal((await shown(page, 'icode')).line, 3);
  at = await number(3);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => !/bp=/.test(location.hash));
  assert.deepEqual(await breakpointsShown(page), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('breakpoints from the listing and the assembly: a click at a row\'s edge, F9 on the cursor row', async () => {
  const { page, problems } = await openProgram(browser, program);
  // The first row of a view that holds `text`: its left edge and number.
  const rowEdge = async (view, text) => {
    await page.evaluate((v, t) => [...document.querySelectorAll(`#${v} .ln`)].find(el => el.textContent.includes(t))
      .scrollIntoView({ block: 'center' }), view, text);
    await new Promise(r => setTimeout(r, 100));
    return page.evaluate((v, t) => {
      const row = [...document.querySelectorAll(`#${v} .ln`)].find(el => el.textContent.includes(t));
      const r = row.getBoundingClientRect();
      return { x: r.left + 2, y: r.top + r.height / 2, n: Number(row.dataset.n) };
    }, view, text);
  };
  // In the listing, the multiplication of line 2.
  let at = await rowEdge('lines-lst', 'Mul');
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => /&bp=2$/.test(location.hash));
  // The dot stands on the line's first row (its first instruction, Lval).
  assert.deepEqual(await page.$$eval('#lines-lst .ln.run-bp', els => els.map(el => el.textContent.trim())), ['10 Lval 1']);
  await press(page, 'F5');
  for (const kind of ['t3', 'icode']) assert.equal((await shown(page, kind)).line, 2, kind);
  // In the assembly, the row of the first call (line 6) gets its
  // breakpoint from F9 on the view's cursor.
  at = await rowEdge('lines-t3', 'jal  rads label_5');
  await page.mouse.click(at.x + 60, at.y);
  const line = await page.evaluate(() => {
    const el = document.getElementById('lines-t3');
    return document.getElementById(el.getAttribute('aria-activedescendant')).dataset.n;
  });
  assert.equal(Number(line), at.n);
  await page.keyboard.press('F9');
  await page.waitForFunction(() => /&bp=2,6$/.test(location.hash));
  assert.deepEqual(await hashBreakpoints(page), '2,6');
  // A click at the edge again clears the listing's.
  at = await rowEdge('lines-lst', 'Mul');
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => /&bp=6$/.test(location.hash));
  assert.deepEqual(problems, []);
  await page.close();
});
