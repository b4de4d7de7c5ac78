// The README's picture of the run view: factorial.c stopped at a breakpoint
// in its third nested call, both machines side by side with their frames,
// registers, operand stack and output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, root, site } from './browser.mjs';
import { openProgram, press, shown } from './run_helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

test('the screenshot of the run view for the README', async () => {
  const source = fs.readFileSync(path.join(root, 'examples', 'factorial.c'), 'latin1');
  const { page, problems } = await openProgram(browser, source, '&bp=3');
  await page.setViewport({ width: 1920, height: 1080 });
  await page.click('[data-toggle="view-obj"]');
  await page.click('[data-toggle="view-lst"]');
  for (let i = 0; i < 6; ++i) await press(page, 'F5');
  const t3 = await shown(page, 't3');
  assert.deepEqual(t3.frames.map(f => f.name), ['fact', 'fact', 'fact', 'main']);
  assert.equal(t3.frames[0].vars.n.value, 1);
  assert.equal(t3.output, '1! = 1\n2! = 2\n3! = ');
  const out = path.join(path.dirname(site), 'explorer-run.png');
  await page.screenshot({ path: out });
  const png = fs.readFileSync(out);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  // EXPLORER_UPDATE_SCREENSHOT=1 puts it where the README shows it.
  if (process.env.EXPLORER_UPDATE_SCREENSHOT) {
    fs.mkdirSync(path.join(root, 'docs'), { recursive: true });
    fs.copyFileSync(out, path.join(root, 'docs', 'explorer-run.png'));
  }
  assert.deepEqual(problems, []);
  await page.close();
});
