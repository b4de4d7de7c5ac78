// The explorer's benchmark, run on demand (not by the test command):
//   node bench/explorer.mjs [--runs N] [--keys]
// Needs a built site (EXPLORER_SITE, default explorer/site: `node
// explorer/build.mjs`), the npm packages of explorer/, chromium, g++ and
// build/compile (`cmake --workflow --preset default`). Measures, for one
// 10000-byte source:
//   - the compile in the page (WebAssembly) against the same in-memory
//     compile natively (bench/explorer_native.cpp, built here with g++ -O3
//     and link-time optimisation from the compiler_core sources), and the
//     whole `compile` process for scale;
//   - from a keystroke in the editor to the repainted frame (median and
//     95th percentile), with the 10000-byte source and with 1 MB of text
//     in the editor (a source the compiler refuses, as the CLI does);
//   - from opening the page to the first compile shown, from disk;
//   - the size of the site.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, pageUrl, site } from '../explorer/tests/browser.mjs';
import { librarySources } from '../explorer/build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 31;
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(values.length * p) - 1)];

// A program of exactly `size` bytes: small functions with loops, arrays
// and prints, and a main that calls them; a comment fills up the rest.
function program(size) {
  const parts = ['a[20];\n'];
  const calls = [];
  for (let i = 0; ; ++i) {
    const fn = `f${i}(n) {\n  s = 0;\n  i = 0;\n  while (i < n) {\n    a[i] = i * ${i + 1};\n    s = s + a[i];\n    if (s > 1000) s = s - 1000;\n    i = i + 1;\n  }\n  print("f${i} ", s, "\\n");\n  return s;\n}\n`;
    const main = `main() {\n${[...calls, `  f${i}(${i % 20});\n`].join('')}}\n`;
    if ([...parts, fn].join('').length + main.length + 4 > size) break;
    parts.push(fn);
    calls.push(`  f${i}(${i % 20});\n`);
  }
  let text = parts.join('') + `main() {\n${calls.join('')}}\n`;
  text += '//' + '-'.repeat(size - text.length - 3) + '\n';
  return text;
}

function buildNative(dir) {
  const sources = librarySources(path.join(root, 'CMakeLists.txt'), 'compiler_core').map(s => path.join(root, s));
  const out = path.join(dir, 'explorer_native');
  const version = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8').match(/VERSION\s+([0-9.]+)/)[1];
  execFileSync('g++', ['-std=c++20', '-O3', '-DNDEBUG', '-flto=8', `-DCOMPILE_VERSION="${version}"`, `-I${root}`,
    ...sources, path.join(here, 'explorer_native.cpp'), '-o', out]);
  return out;
}

function nativeTimes(binary, file) {
  const [medianUs, bestUs, bytes] = execFileSync(binary, [file, String(runs)], { encoding: 'utf8' }).trim().split(' ').map(Number);
  return { median: medianUs / 1000, best: bestUs / 1000, bytes };
}

function processTimes(dir, file) {
  const binary = path.join(root, 'build', 'compile');
  if (!fs.existsSync(binary)) return null;
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    spawnSync(binary, [path.basename(file)], { cwd: dir });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

async function pageTimes(browser, source) {
  const fragment = `#code=${Buffer.from(source, 'latin1').toString('base64url')}`;
  const opens = [];
  const opensBig = [];
  for (let i = 0; i < 5; ++i) {
    for (const [list, hash] of [[opens, ''], [opensBig, fragment]]) {
      const page = await browser.newPage();
      await page.goto(pageUrl(hash));
      await page.waitForFunction(() => window.explorer?.shownAt);
      list.push(await page.evaluate(() => window.explorer.shownAt));
      await page.close();
    }
  }
  const page = await browser.newPage();
  await page.goto(pageUrl(fragment));
  await page.waitForFunction(() => window.explorer?.shownAt);
  const compile = await page.evaluate((n, text) => {
    const compiler = window.explorer.page.compiler;
    const m = compiler.module;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const src = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, src);
    const name = m._malloc(8);
    m.HEAPU8.set([112, 114, 111, 103, 46, 99, 0], name);
    // The page's clock counts in steps of 0.1 ms, so each figure is the
    // mean of a batch of 20 compiles; n batches, median and fastest.
    const batch = 20;
    const call = [];
    const whole = [];
    for (let i = 0; i < n; ++i) {
      let t = performance.now();
      for (let k = 0; k < batch; ++k) m._explorer_compile(src, bytes.length, name);
      call.push((performance.now() - t) / batch);
      t = performance.now();
      for (let k = 0; k < batch; ++k) compiler.compile(text, 'prog.c');
      whole.push((performance.now() - t) / batch);
    }
    const med = v => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
    return { call: med(call), best: Math.min(...call), whole: med(whole) };
  }, runs, source);
  const key = await keystrokes(page);
  // 1 MB in the editor: the same program, then a long comment.
  await page.evaluate(text => window.explorer.page.load(text, 'big.c'), source + `//${'-'.repeat(1_000_000 - source.length - 3)}\n`);
  const keyBig = await keystrokes(page);
  await page.close();
  return { compile, open: median(opens), openBig: median(opensBig), key, keyBig };
}

// Keystrokes at the end of the source (alternately "x" and Backspace):
// from the key to the frame after the compile of its text is shown.
async function keystrokes(page, count = 41) {
  // Focused, not clicked: the middle of a megabyte-long line is far out of sight.
  await page.focus('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await new Promise(r => setTimeout(r, 500));
  const keys = [];
  for (let i = 0; i < count; ++i) {
    await page.evaluate(() => {
      const before = window.explorer.compiles;
      window.benchKey = new Promise(resolve => {
        let start = 0;
        document.addEventListener('keydown', () => { start = performance.now(); }, { capture: true, once: true });
        const poll = () => {
          if (window.explorer.compiles > before) requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
          else setTimeout(poll, 0);
        };
        poll();
      });
    });
    if (i % 2) await page.keyboard.press('Backspace');
    else await page.keyboard.type('x');
    keys.push(await page.evaluate(() => window.benchKey));
  }
  return { median: median(keys), p95: percentile(keys, 0.95), slowest: Math.max(...keys) };
}

function siteSize() {
  return fs.readdirSync(site).map(f => [f, fs.statSync(path.join(site, f)).size]);
}

// --keys: only the keystrokes (no native build, no page opens), for a
// quick look at a change.
if (process.argv.includes('--keys')) {
  const source = program(10000);
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(pageUrl(`#code=${Buffer.from(source, 'latin1').toString('base64url')}`));
  await page.waitForFunction(() => window.explorer?.shownAt);
  const k = await keystrokes(page);
  await browser.close();
  console.log(`keystroke to repainted frame, 10000-byte source: median ${k.median.toFixed(2)} ms, 95th percentile ${k.p95.toFixed(2)} ms, slowest ${k.slowest.toFixed(2)} ms`);
  process.exit(0);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-bench-'));
try {
  const source = program(10000);
  const file = path.join(dir, 'prog.c');
  fs.writeFileSync(file, source, 'latin1');
  const native = nativeTimes(buildNative(dir), file);
  const whole = processTimes(dir, file);
  const browser = await launch();
  const page = await pageTimes(browser, source);
  await browser.close();
  const files = siteSize();
  const total = files.reduce((s, [, n]) => s + n, 0);
  const ms = v => `${v.toFixed(2)} ms`;
  console.log(`source: ${source.length} bytes, outputs ${native.bytes} bytes; ${runs} runs per median`);
  console.log(`native compile_source (in process):   median ${ms(native.median)}, best ${ms(native.best)}`);
  if (whole !== null) console.log(`native compile process (build/compile): median ${ms(whole)}`);
  console.log(`page explorer_compile (WebAssembly):  median ${ms(page.compile.call)}, best ${ms(page.compile.best)}  = ${(page.compile.call / native.median).toFixed(2)} x native`);
  console.log(`page compile with result to JS:       median ${ms(page.compile.whole)}`);
  for (const [what, k] of [['10000-byte source', page.key], ['1 MB in the editor', page.keyBig]]) {
    console.log(`keystroke to repainted frame, ${what}: median ${ms(k.median)}, 95th percentile ${ms(k.p95)}, slowest ${ms(k.slowest)}`);
  }
  console.log(`page open to first compile shown:     median ${ms(page.open)} (starter), ${ms(page.openBig)} (10000-byte source in the link)`);
  console.log(`site: ${total} bytes (${files.map(([f, n]) => `${f} ${n}`).join(', ')})`);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
