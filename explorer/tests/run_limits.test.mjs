// The disagreement notice on the examples of the README's "Limits of the
// generated code": where the two machines print different things the
// notice says so, shows where, and names the shape with a link to its
// explanation (as it does where the target refuses a file the icode
// machine runs); where both print the same or fail the same way (frames
// past the globals, the end of memory) it says that instead.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { cliRun, openProgram } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const wrapped = `main() {
  print(-1 + (-2 + (-3 + (-4 + (-5 + (-6 + (-7 + (-8 + (-9 + (-10 + (-11 + (-12 + (-13 + (-14
    + (-15 + (-16 + (-17 + (-18 + (-19 + (-20 + (-21 + (-22 + (-23 + (-24 + (-25 + (-26 + (-27
    + (-28 + -29))))))))))))))))))))))))))), "\\n");
}
`;

const cases = [
  {
    title: 'a variable read after a call that changes it',
    shape: 'readAfterCall',
    source: `g;
side() { g = 10; return 1; }
set(p) { *p = 20; return 2; }
first(a, b) { return a; }
main() {
  g = 1;
  print(g + side(), " ");
  x = 1;
  print(x + set(&x), " ");
  g = 3;
  print(first(g, side()), "\\n");
}
`,
    t3: '11 22 10\r\n', icode: '2 3 3\r\n',
  },
  {
    title: 'register 28 restored over the result',
    shape: 'register28',
    source: `one() { return 1; }
w() {
  one(); one(); one(); one(); one(); one(); one(); one(); one();
  one(); one(); one(); one(); one(); one(); one(); one(); one();
  one(); one(); one(); one(); one(); one(); one(); one(); one();
  return 7;
}
main() { print(w(), "\\n"); }
`,
    t3: '0\r\n', icode: '7\r\n',
  },
  { title: 'a 29th register wrapping to r1', shape: 'register28', source: wrapped, t3: '-868\r\n', icode: '-435\r\n' },
  {
    title: 'the save stack running into the globals',
    shape: 'saveStack',
    source: 'g;\ndown(n) { if (n) down(n - 1); }\nmain() { g = 5; down(1200); print(g, "\\n"); }\n',
    t3: '201\r\n', icode: '5\r\n',
  },
  {
    title: "the word at a frame's bp read through a pointer",
    shape: 'frameWord',
    source: 'nop() { }\npeek() { nop(); x = 0; return *(&x + 1); }\nmain() { print(peek(), "\\n"); }\n',
    t3: '27\r\n', icode: '43\r\n',
  },
  {
    title: 'a program the code generator cannot translate',
    shape: 'untranslated',
    source: 'f() { }\nmain() { print(1); y = f(); print(2); }\n',
    t3: '', icode: '1',
    // The target prints nothing: its file is refused. The icode machine
    // stops later; what both printed agrees as far as the target got.
    kind: 'error',
    text: 'The target machine stopped: a line of the assembly text cannot be read; the icode machine stopped: ' +
      'a value was taken from the empty operand stack on line 2. Both printed the same as far as the shorter output goes (0 bytes).',
  },
];

const visible = text => text.replace(/\r\n/g, '↵');

async function notice(page) {
  await page.waitForFunction(() => !document.querySelector('[data-notice]').hidden);
  return page.$eval('[data-notice]', el => ({
    text: el.textContent,
    diff: Object.fromEntries([...el.querySelectorAll('[data-diff]')].map(c => [c.dataset.diff, c.textContent])),
    shapes: [...el.querySelectorAll('a[data-shape]')].map(a => ({ shape: a.dataset.shape, href: a.getAttribute('href'), text: a.textContent })),
  }));
}

for (const c of cases) {
  test(`the notice names the shape: ${c.title}`, async () => {
    const cli = cliRun(c.source);
    assert.equal(cli.t3.output, c.t3, 'the README says so of t3run');
    assert.equal(cli.icode.output, c.icode, 'and of icoderun');
    const { page, problems } = await openProgram(browser, c.source);
    const n = await notice(page);
    const verdict = await page.evaluate(() => window.explorer.verdict);
    if (c.kind) {
      assert.deepEqual(verdict, { kind: c.kind, text: c.text });
      assert.ok(n.text.startsWith(c.text), n.text);
      assert.deepEqual(n.diff, {});
    } else {
      assert.equal(verdict.kind, 'differ');
      assert.match(n.text, /The machines disagree/);
      assert.ok(n.text.startsWith(verdict.text), n.text);
      assert.equal(n.diff.t3, visible(c.t3));
      assert.equal(n.diff.icode, visible(c.icode));
    }
    assert.deepEqual(n.shapes.map(s => s.shape), [c.shape]);
    assert.equal(n.shapes[0].href, `#run-shape-${c.shape}`);
    const hash = await page.evaluate(() => location.hash);
    await page.click(`[data-notice] a[data-shape="${c.shape}"]`);
    const explanation = await page.$eval(`#run-shape-${c.shape}`, d => ({ open: d.open, shown: d.offsetParent !== null, title: d.querySelector('summary').textContent }));
    assert.deepEqual(explanation, { open: true, shown: true, title: n.shapes[0].text });
    assert.equal(await page.evaluate(() => location.hash), hash, 'the link keeps the fragment');
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('where both machines print the same, or fail the same way, the notice says so in one verdict', async () => {
  for (const [source, kind, text] of [
    ['a[1001];\nmain() { x = 7; a[1000] = 9; print(x, "\\n"); }\n', 'same', 'Both machines print the same (3 bytes) and end with status 0.'],
    // The frames run past the end of memory on both.
    ['down(n) { if (n) down(n - 1); }\nmain() { down(40000); print("done\\n"); }\n', 'error',
      'Both machines stopped: a memory address outside memory on line 1: a recursion that does not end? Both printed the same (0 bytes).'],
  ]) {
    const { page } = await openProgram(browser, source);
    const n = await notice(page);
    assert.equal(n.text, text);
    assert.deepEqual(await page.evaluate(() => window.explorer.verdict), { kind, text });
    assert.deepEqual(n.shapes, []);
    await page.close();
  }
});
