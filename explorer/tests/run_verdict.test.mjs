// The verdict in words once both machines have run to their end: the
// notice and window.explorer.verdict say how each ended, on which line,
// green only for two good ends that print the same; and the panel says the
// same words, on the same line, once a machine stops there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { cliRun, openProgram, press, shown } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const recursion = 'f(n) { return f(n + 1); }\nmain() {\n  f(1);\n}\n';
const cases = [
  {
    title: 'an endless loop',
    source: 'main() { while (1) print("x"); }\n',
    kind: 'endless', cls: 'failed',
    words: 'did not end within 50000000 steps: an endless loop?',
  },
  {
    title: 'an endless recursion',
    source: recursion,
    kind: 'error', cls: 'failed',
    words: 'stopped: a memory address outside memory on line 1: a recursion that does not end?',
  },
  {
    title: 'a division by zero',
    source: 'main() {\n  x = 0;\n  print("a");\n  print(4 / x);\n}\n',
    kind: 'error', cls: 'failed',
    words: 'stopped: division by zero on line 4',
  },
  {
    title: 'both failing differently',
    source: 'f() { }\nmain() { print(1); y = f(); print(2); }\n',
    kind: 'error', cls: 'failed',
    text: 'The target machine stopped: a line of the assembly text cannot be read; the icode machine stopped: ' +
      'a value was taken from the empty operand stack on line 2. Both printed the same as far as the shorter output goes (0 bytes).',
  },
  {
    // The README's first limit: the target reads g after side() set it.
    title: 'a true disagreement',
    source: 'g;\nside() { g = 10; return 1; }\nmain() {\n  g = 1;\n  print(g + side(), "\\n");\n}\n',
    kind: 'differ', cls: 'disagree',
    text: 'The machines disagree: their outputs differ from byte 0.',
  },
  {
    title: 'a good program',
    source: 'main() {\n  print(6 * 7, "\\n");\n}\n',
    kind: 'same', cls: 'agree',
    text: 'Both machines print the same (4 bytes) and end with status 0.',
  },
];

for (const c of cases) {
  test(`the verdict on ${c.title}`, async () => {
    const cli = cliRun(c.source);
    const { page, problems } = await openProgram(browser, c.source);
    await page.waitForFunction(() => window.explorer.verdict, { timeout: 120000 });
    const verdict = await page.evaluate(() => window.explorer.verdict);
    const notice = await page.$eval('[data-notice]', el => ({ text: el.textContent, cls: el.className, hidden: el.hidden }));
    let text = c.text;
    if (!text) {
      // Both fail the same way: one verdict, with what both printed.
      const n = Math.min(cli.t3.output.length, cli.icode.output.length);
      const far = cli.t3.output.length === cli.icode.output.length ? '' : ' as far as the shorter output goes';
      text = `Both machines ${c.words}${c.words.endsWith('?') ? '' : '.'} Both printed the same${far} (${n} byte${n === 1 ? '' : 's'}).`;
    }
    assert.deepEqual(verdict, { kind: c.kind, text });
    assert.equal(notice.hidden, false);
    assert.equal(notice.cls, `run-notice ${c.cls}`);
    assert.ok(notice.text.startsWith(text), notice.text);
    if (c.words) {
      // The panel says it in the same words, at the same line.
      await press(page, 'F5');
      const line = Number(c.words.match(/on line (\d+)/)?.[1] ?? 0);
      for (const kind of ['t3', 'icode']) {
        const s = await shown(page, kind);
        assert.equal(s.status, `error, status ${cli[kind].status}: ${c.words.replace(/^stopped: /, '')}`, kind);
        if (line) assert.equal(s.line, line, kind);
      }
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}
