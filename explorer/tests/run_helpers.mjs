// What the run panel's tests share: opening a program in the page, the
// panel's controls by their keys, what the panel shows read back from its
// elements, and the real run tools (t3run, icoderun of this build) on the
// same program for comparison.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fragmentOf, openPage, root } from './browser.mjs';

const compileBinary = process.env.COMPILE_BINARY || path.join(root, 'build', 'compile');
const toolDir = path.join(path.dirname(compileBinary), 'machines');
export const t3run = process.env.T3RUN_BINARY || path.join(toolDir, 't3run');
export const icoderun = process.env.ICODERUN_BINARY || path.join(toolDir, 'icoderun');

export { fragmentOf };

function statsOf(stderr) {
  const m = stderr.match(/^instructions (\d+)$/m);
  return m ? Number(m[1]) : null;
}

// Compiles `source` as prog.c in a fresh folder and runs both tools on the
// result with --stats: {t3, icode} of {output, status, steps, error}.
export function cliRun(source, steps) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'run-view-'));
  try {
    fs.writeFileSync(path.join(dir, 'prog.c'), Buffer.from(source, 'latin1'));
    const compiled = spawnSync(compileBinary, ['prog.c'], { cwd: dir });
    if (compiled.error) throw compiled.error;
    const limit = steps === undefined ? [] : ['--steps', String(steps)];
    const run = (tool, file) => {
      const r = spawnSync(tool, ['--stats', ...limit, file], { cwd: dir, maxBuffer: 1 << 28 });
      if (r.error) throw r.error;
      const stderr = r.stderr.toString('latin1');
      return {
        output: r.stdout.toString('latin1'),
        status: r.status,
        steps: statsOf(stderr),
        error: stderr.split('\n').find(l => l && !/^(instructions|loads|stores|calls) \d+$/.test(l)) || '',
      };
    };
    return { t3: run(t3run, 'prog.t3'), icode: run(icoderun, 'prog.out') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Opens the page on `source` (and the fragment's `extra` fields) and waits
// until the run panel shows both machines.
export async function openProgram(browser, source, extra = '') {
  const opened = await openPage(browser, fragmentOf(source, extra));
  await opened.page.waitForFunction(() => window.explorer.run?.machines?.t3 && window.explorer.run?.machines?.icode &&
    document.querySelector('.run-panel').dataset.running !== 'true');
  return opened;
}

async function stops(page) {
  return page.evaluate(() => Number(document.querySelector('.run-panel').dataset.stops || 0));
}

export async function waitStopped(page, after) {
  await page.waitForFunction(n => Number(document.querySelector('.run-panel').dataset.stops || 0) > n &&
    document.querySelector('.run-panel').dataset.running === 'false', { timeout: 60000 }, after);
}

// Presses a control's key (e.g. 'F7', 'Shift+F8', 'Alt+Shift+KeyI') and
// waits for the stop.
export async function press(page, key) {
  const before = await stops(page);
  const parts = key.split('+');
  const name = parts.pop();
  for (const mod of parts) await page.keyboard.down(mod);
  await page.keyboard.press(name);
  for (const mod of parts.reverse()) await page.keyboard.up(mod);
  await waitStopped(page, before);
}

export async function chooseMachines(page, which) {
  await page.select('.run-panel [data-machines]', which);
}

// What the panel shows for one machine ('t3' or 'icode').
export async function shown(page, kind) {
  return page.$eval(`.run-panel section[data-machine="${kind}"]`, section => {
    const text = sel => section.querySelector(sel)?.textContent ?? null;
    const registers = {};
    for (const td of section.querySelectorAll('[data-register]')) {
      registers[td.dataset.register] = Number(td.textContent.trim().split(/\s+/).pop());
    }
    const frames = [...section.querySelectorAll('.frame')].map(f => {
      const vars = {};
      for (const row of f.querySelectorAll('tr')) {
        const name = row.querySelector('th')?.textContent;
        const cells = row.querySelectorAll('td');
        if (name) vars[name] = { value: Number(cells[0].textContent), address: Number(cells[1].textContent.replace('@', '')) };
      }
      return { name: f.dataset.function, vars };
    });
    const stack = section.querySelector('[data-stack]');
    return {
      steps: Number(text('[data-steps]')),
      line: Number(text('[data-line]')) || 0,
      pc: Number(text('[data-pc]')),
      status: text('[data-status]'),
      error: text('[data-error]'),
      output: text('[data-output]'),
      flags: text('[data-flags]'),
      registers,
      stack: stack ? stack.dataset.stack.split(',').map(Number) : [],
      saveStack: [...section.querySelectorAll('[data-save-stack] li')].map(li => li.textContent),
      frames,
      stats: Object.fromEntries([...section.querySelectorAll('[data-stat]')].map(td => [td.dataset.stat, Number(td.textContent)])),
    };
  });
}

// The complete state of both machines as the worker sent it last, memory
// included, without the bookkeeping of the history.
export async function fullState(page) {
  return page.evaluate(() => {
    const pick = s => ({
      ticks: s.ticks, status: s.status, error: s.error, pc: s.pc, bp: s.bp, regs: s.regs, flags: s.flags,
      stack: s.stack, base: s.base, frames: s.frames, stats: s.stats, output: s.output,
      memory: Array.from(s.memory).join(','),
    });
    const m = window.explorer.run.machines;
    return { t3: pick(m.t3), icode: pick(m.icode) };
  });
}

// The lines of the editor that carry a marker class.
export async function markedLines(page, cls) {
  return page.evaluate(c => [...document.querySelectorAll('.cm-content .cm-line')]
    .map((el, i) => (el.classList.contains(c) ? i + 1 : 0)).filter(Boolean), cls);
}

// A small program with two calls of one function, a local and a print:
// enough for every control to have somewhere to go.
export const squares = `sq(n) {
  r = n * n;
  return r;
}
main() {
  a = sq(3);
  b = sq(a);
  print(a, " ", b, "\\n");
}
`;
