// The page with assistive technology: axe-core finds no serious or
// critical violation in either theme, on a projector's screen and on a
// phone's; the compile's outcome is said once when typing comes to rest;
// the views tell a screen reader which line their cursor is on; the theme
// follows the system until the learner picks one, and that choice stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, compiledAfter, pageUrl } from './browser.mjs';
import { openProgram, press, fragmentOf } from './run_helpers.mjs';
import { root } from './browser.mjs';

const axePath = path.join(root, 'explorer', 'node_modules', 'axe-core', 'axe.min.js');

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const good = `// squares
square(n) {
  return n * n;
}

main() {
  i = 1;
  while (i < 4) {
    print(square(i), "\\n");
    i = i + 1;
  }
}
`;
const bad = 'main() {\n  x = ;\n}\n';

const sizes = [
  { name: 'projector', viewport: { width: 1400, height: 900 } },
  { name: 'phone', viewport: { width: 390, height: 844, isMobile: true, hasTouch: true } },
];
const themes = ['light', 'dark'];

const scheme = (page, theme) => page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: theme }]);

// The serious and critical violations axe-core finds, one line each.
// `exclude`: selectors of subtrees left out; `rules`: axe's rules option.
async function violations(page, { exclude = [], rules = {} } = {}) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: axePath });
  return page.evaluate(async (exclude, rules) => {
    const context = exclude.length ? { include: [document], exclude } : document;
    const { violations } = await window.axe.run(context, { resultTypes: ['violations'], rules });
    return violations.filter(v => v.impact === 'serious' || v.impact === 'critical').map(v =>
      `${v.id} (${v.nodes.length}): ${v.nodes.slice(0, 4).map(n => `${n.target.join(' ')} — ${n.failureSummary.split('\n').slice(1).join(' ').trim()}`).join('; ')}`);
  }, exclude, rules);
}

// Every rule, colour contrast included, on the whole page.
function pageViolations(page) {
  return violations(page);
}

// On a narrow screen one pane shows at a time: its tab brings it up.
async function showPane(page, tab) {
  const narrow = await page.$eval('#pane-tabs', tabs => getComputedStyle(tabs).display !== 'none');
  if (narrow) await page.click(`#${tab}`);
}

// The page with a program compiled, the mouse on a line of the listing and
// the listing's cursor on a line, then the interleaved view shown in place
// of the three views.
async function compiledState(page) {
  await showPane(page, 'tab-outputs');
  await page.waitForSelector('#lines-lst .ln');
  await page.hover('#lines-lst .ln:nth-child(8)');
  await page.focus('#lines-lst');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  // On a narrow page the view boxes are behind the header's Menu button.
  if (await page.$eval('#header-menu', b => b.getClientRects().length > 0)) await page.click('#header-menu');
  await page.click('[data-toggle="view-mix"]');
  await page.waitForSelector('#lines-mix .ln');
}

for (const { name, viewport } of sizes) {
  for (const theme of themes) {
    test(`axe: ${theme} theme on a ${name}, a program compiled`, async () => {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await scheme(page, theme);
      await page.goto(pageUrl(fragmentOf(good)));
      await page.waitForFunction(() => window.explorer?.run?.machines?.t3);
      assert.equal(await page.$eval('#theme', b => b.getAttribute('aria-pressed')), String(theme === 'dark'));
      await compiledState(page);
      assert.deepEqual(await pageViolations(page), []);
      // The run panel after a few steps, changed registers marked.
      await showPane(page, 'tab-editor');
      await page.click('.cm-content');
      for (let i = 0; i < 3; ++i) await press(page, 'F7');
      await showPane(page, 'tab-run');
      assert.deepEqual(await pageViolations(page), []);
      await page.close();
    });

    test(`axe: ${theme} theme on a ${name}, the compiler's message shown`, async () => {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await scheme(page, theme);
      await page.goto(pageUrl(fragmentOf(bad)));
      await page.waitForFunction(() => window.explorer?.result && document.documentElement.dataset.ready === 'true');
      assert.match(await page.$eval('#stdout', el => el.textContent), /^line 2 near/);
      assert.equal(await page.$eval('#explanation', el => el.hidden), false);
      assert.deepEqual(await pageViolations(page), []);
      await page.close();
    });
  }
}

test('the outcome of typing is said once it rests, and only when it changed', async () => {
  const { page, problems } = await openProgram(browser, good);
  const announcer = '#announcer';
  assert.equal(await page.$eval(announcer, el => el.getAttribute('role')), 'status');
  // The messages change with every key: they are no live region.
  assert.equal(await page.$eval('#messages', el => el.closest('[aria-live], [role="status"], [role="alert"]')), null);
  // The first compile is said.
  await page.waitForFunction(sel => document.querySelector(sel).textContent === 'Compiler status 0.', {}, announcer);
  await page.evaluate(sel => {
    window.said = [];
    new MutationObserver(() => window.said.push(document.querySelector(sel).textContent))
      .observe(document.querySelector(sel), { childList: true, characterData: true, subtree: true });
  }, announcer);
  // Typed at the end, a key at a time; the editor closes brackets itself.
  const typeAtEnd = async text => {
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.press('ArrowLeft');
    const count = await page.evaluate(() => window.explorer.compiles);
    await page.keyboard.type(text, { delay: 20 });
    await compiledAfter(page, count);
    await page.waitForFunction(() => window.explorer.page.source === window.explorer.page.editor.state.doc.toString());
  };
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.keyboard.type('g(){');
  await page.waitForFunction(() => window.explorer.page.source.endsWith('g(){}'));
  // Keys that pass through an error, a program that compiles, another
  // error, and end on a third: that last outcome is said, once.
  const before = await page.evaluate(() => window.explorer.compiles);
  await typeAtEnd(' y = 1; z');
  assert.ok(await page.evaluate(() => window.explorer.compiles) - before >= 5, 'typing compiled on the way');
  await page.waitForFunction(() => window.said.length > 0);
  // Spaces leave the outcome as it was: nothing is said; then the
  // statement is finished and the program compiles again.
  await typeAtEnd('   ');
  await typeAtEnd(' = 2;');
  await page.waitForFunction(() => window.said.length > 1);
  assert.ok((await page.evaluate(() => window.explorer.page.source)).endsWith('g(){ y = 1; z    = 2;}'));
  assert.deepEqual(await page.evaluate(() => window.said), [
    "Compiler status -1: line 13 near 'z' : syntax.",
    'Compiler status 0.',
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the views tell which line their cursor is on', async () => {
  // Long enough that the view draws only some of its rows.
  const body = Array.from({ length: 150 }, (_, i) => `  x = x + ${i};`).join('\n');
  const { page } = await openProgram(browser, `main() {\n  x = 0;\n${body}\n  print(x);\n}\n`);
  const view = '#lines-lst';
  const state = () => page.$eval(view, el => {
    const id = el.getAttribute('aria-activedescendant');
    const row = id && document.getElementById(id);
    return {
      id, exists: Boolean(row), inside: Boolean(row && el.contains(row)),
      role: row?.getAttribute('role'), selected: row?.getAttribute('aria-selected'),
      line: row ? Number(row.getAttribute('aria-posinset')) : 0,
      of: row ? Number(row.getAttribute('aria-setsize')) : 0,
      text: row?.textContent, rows: el.querySelectorAll('[role="option"]').length,
      others: el.querySelectorAll('[aria-selected="true"]').length,
    };
  });
  assert.equal(await page.$eval(view, el => el.getAttribute('role')), 'listbox');
  assert.equal(await page.$eval(view, el => el.getAttribute('aria-label')), 'Listing');
  const lst = (await page.evaluate(() => window.explorer.result.files.lst)).split('\n');
  if (lst.at(-1) === '') lst.pop();
  const total = lst.length;
  await page.focus(view);
  assert.equal((await state()).id, null, 'no cursor before a key');
  const cases = [
    ['ArrowDown', 1], ['ArrowDown', 2], ['ArrowDown', 3], ['ArrowUp', 2],
    ['End', total], ['ArrowUp', total - 1], ['Home', 1], ['PageDown', null],
  ];
  for (const [key, line] of cases) {
    await page.keyboard.press(key);
    const s = await state();
    assert.ok(s.exists && s.inside, `${key}: the active row exists in the view`);
    assert.equal(s.role, 'option');
    assert.equal(s.selected, 'true');
    assert.equal(s.others, 1, 'one row is selected');
    if (line !== null) assert.equal(s.line, line, key);
    else assert.ok(s.line > 10, 'PageDown moves by a page');
    assert.equal(s.of, total);
    assert.equal(s.text, lst[s.line - 1] || ' ');
    assert.ok(s.rows < total, 'only the rows in sight are drawn');
  }
  // Scrolled far from the cursor, its row is gone and nothing names it;
  // a key brings both back.
  await page.$eval(view, el => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(v => !document.querySelector(`${v} [data-n="20"]`), {}, view);
  assert.equal((await state()).id, null);
  await page.keyboard.press('ArrowDown');
  const s = await state();
  assert.ok(s.exists && s.inside);
  await page.close();
});

test('the theme follows the system until one is chosen, and the choice stays', async () => {
  const page = await browser.newPage();
  const look = () => page.evaluate(() => ({
    background: getComputedStyle(document.body).backgroundColor,
    pressed: document.getElementById('theme').getAttribute('aria-pressed'),
    name: document.getElementById('theme').textContent,
  }));
  const light = 'rgb(255, 255, 255)';
  const dark = 'rgb(23, 24, 28)';
  const ready = () => page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await scheme(page, 'dark');
  await page.goto(pageUrl());
  await ready();
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await ready();
  assert.deepEqual(await look(), { background: dark, pressed: 'true', name: 'Dark theme' });
  // The system changes its mind while the page is open.
  await scheme(page, 'light');
  await page.waitForFunction(() => document.getElementById('theme').getAttribute('aria-pressed') === 'false');
  assert.deepEqual(await look(), { background: light, pressed: 'false', name: 'Dark theme' });
  // The learner picks dark: it stays over a reload and a change of the
  // system's setting.
  await page.click('#theme');
  assert.deepEqual(await look(), { background: dark, pressed: 'true', name: 'Dark theme' });
  await page.reload();
  await ready();
  assert.deepEqual(await look(), { background: dark, pressed: 'true', name: 'Dark theme' });
  await scheme(page, 'dark');
  await scheme(page, 'light');
  assert.deepEqual(await look(), { background: dark, pressed: 'true', name: 'Dark theme' });
  // Then light, on a dark system.
  await scheme(page, 'dark');
  await page.click('#theme');
  await page.reload();
  await ready();
  assert.deepEqual(await look(), { background: light, pressed: 'false', name: 'Dark theme' });
  await page.evaluate(() => localStorage.clear());
  await page.close();
});
