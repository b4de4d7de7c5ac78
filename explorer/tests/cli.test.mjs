// The page's result equals the CLI's for every program of examples/ and
// every end-to-end case whose one argument names a source file in its
// folder. The CLI side is the real `compile` (COMPILE_BINARY, default
// build/compile) run in a fresh temporary directory that holds only that
// source; its stdout, exit status and the files it leaves there are what
// window.explorer.result must hold. The page side loads the same file
// through the page's "Open file" control and, where the argument has a
// folder part, types the argument into the file name field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, compiledAfter, fragmentOf, pageUrl, root } from './browser.mjs';

const compileBinary = process.env.COMPILE_BINARY || path.join(root, 'build', 'compile');

// Splits at "\n"; a final line end starts no further line.
function splitLines(text) {
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The programs to compare: {title, file, arg}.
function programs() {
  const list = [];
  const examples = path.join(root, 'examples');
  for (const f of fs.readdirSync(examples).filter(f => f.endsWith('.c')).sort()) {
    list.push({ title: `examples/${f}`, file: path.join(examples, f), arg: f });
  }
  const cases = path.join(root, 'tests', 'e2e', 'cases');
  for (const name of fs.readdirSync(cases).sort()) {
    const dir = path.join(cases, name);
    if (!fs.statSync(dir).isDirectory() || fs.existsSync(path.join(dir, 'cwd'))) continue;
    const argsFile = path.join(dir, 'args');
    const args = fs.existsSync(argsFile) ? splitLines(fs.readFileSync(argsFile, 'latin1')) : ['prog.c'];
    if (args.length !== 1 || args[0] === '') continue;
    const file = path.resolve(dir, args[0]);
    if (!file.startsWith(dir + path.sep)) continue;
    let stat = null;
    try {
      stat = fs.lstatSync(file);
    } catch {
      continue;  // no such file, or a name too long for the file system
    }
    if (!stat || !stat.isFile()) continue;
    list.push({ title: `e2e ${name}`, file, arg: args[0] });
  }
  return list;
}

// Every regular file below dir, by its path relative to dir.
function filesBelow(dir, prefix = '') {
  const found = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const rel = path.join(prefix, entry.name);
    if (entry.isDirectory()) found.push(...filesBelow(dir, rel));
    else found.push(rel);
  }
  return found;
}

// What the CLI prints and leaves: {stdout, status, files: {out, lst, t3}}.
function runCli(program) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-cli-'));
  try {
    const source = path.join(dir, program.arg);
    // Every folder the argument passes through exists, as in its case.
    const parts = program.arg.split('/').slice(0, -1);
    for (let i = 1; i <= parts.length; ++i) fs.mkdirSync(path.join(dir, ...parts.slice(0, i)), { recursive: true });
    fs.copyFileSync(program.file, source);
    const run = spawnSync(compileBinary, [program.arg], { cwd: dir, encoding: 'latin1' });
    assert.equal(run.error, undefined, `cannot run ${compileBinary}`);
    const files = { out: null, lst: null, t3: null };
    for (const rel of filesBelow(dir)) {
      if (path.join(dir, rel) === source) continue;
      const kind = rel.match(/\.(out|lst|t3)$/)?.[1];
      assert.ok(kind && files[kind] === null, `unexpected file ${rel}`);
      files[kind] = fs.readFileSync(path.join(dir, rel)).toString('latin1');
    }
    return { stdout: run.stdout, status: run.status === 255 ? -1 : run.status, files };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// What the page holds after opening the program's file.
async function runPage(page, program) {
  const upload = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-upload-'));
  try {
    const copy = path.join(upload, path.basename(program.arg) || 'prog.c');
    fs.copyFileSync(program.file, copy);
    let count = await page.evaluate(() => window.explorer.compiles);
    const input = await page.$('#open');
    await input.uploadFile(copy);
    await compiledAfter(page, count);
    if (path.basename(copy) !== program.arg) {
      count = await page.evaluate(() => window.explorer.compiles);
      await page.$eval('#name', (field, value) => {
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }, program.arg);
      await compiledAfter(page, count);
    }
    return page.evaluate(() => {
      const r = window.explorer.result;
      const out = r.files.out === null ? null : String.fromCharCode(...r.files.out);
      return { stdout: r.stdout, status: r.status, files: { out, lst: r.files.lst, t3: r.files.t3 }, outIsBytes: r.files.out === null || r.files.out instanceof Uint8Array };
    });
  } finally {
    fs.rmSync(upload, { recursive: true, force: true });
  }
}

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
});
after(() => browser?.close());

test('the CLI binary exists', () => {
  assert.ok(fs.existsSync(compileBinary), `no ${compileBinary}`);
});

for (const program of programs()) {
  test(`page equals CLI: ${program.title}`, async () => {
    const cli = runCli(program);
    const shown = await runPage(page, program);
    assert.ok(shown.outIsBytes, 'files.out is a Uint8Array');
    delete shown.outIsBytes;
    assert.deepEqual(shown, cli);
  });
}

// The deepest nesting of each kind that a source can hold, opened by a
// link in a fresh page: its very first compile, which must succeed on the
// first try (the page does not compile again when the browser's stack runs
// out) with the CLI's result.
// Counts, in the page, the calls of the compiler module's compile and the
// ones that threw (the browser's stack ran out), by wrapping the module as
// the page creates it.
function countCompiles() {
  window.compileCalls = { calls: 0, thrown: 0 };
  let create;
  Object.defineProperty(window, 'createCompilerModule', {
    configurable: true,
    set: value => { create = value; },
    get: () => create && (async (...args) => {
      const module = await create(...args);
      const compile = module._explorer_compile;
      module._explorer_compile = (...a) => {
        window.compileCalls.calls += 1;
        try {
          return compile(...a);
        } catch (error) {
          window.compileCalls.thrown += 1;
          throw error;
        }
      };
      return module;
    }),
  });
}

function deepest(head, open, core, close, tail) {
  const n = Math.floor((10000 - head.length - core.length - tail.length) / (open.length + close.length));
  return head + open.repeat(n) + core + close.repeat(n) + tail;
}
for (const [title, source] of [
  ['parentheses', deepest('main() { x = ', '(', '1', ')', '; }')],
  ['negations', deepest('main(){x=', '-(', '1', ')', ';}')],
  ['complements', deepest('main(){x=', '!(', '1', ')', ';}')],
  ['right operands', deepest('main(){x=', '1+(', '1', ')', ';}')],
  ['calls', deepest('f(x){return x;}main(){x=', 'f(', '1', ')', ';}')],
  ['indexes', deepest('a[1];main(){x=', 'a[', '0', ']', ';}')],
  ['addresses', deepest('a[1];main(){x=', '&a[', '0', ']', ';}')],
  ['if statements', deepest('main() { ', 'if (x) ', 'x = 1;', '', ' }')],
  ['while blocks', deepest('main(){\n', 'while(1){\n', '', '}', '}')],
  ['else branches', deepest('main(){', 'if(1);else ', ';', '', '}')],
]) {
  test(`page equals CLI at the deepest nesting of ${title}, on the first compile`, async () => {
    assert.ok(source.length <= 10000 && source.length > 9980, `${source.length} bytes`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-deep-'));
    const file = path.join(dir, 'prog.c');
    fs.writeFileSync(file, source, 'latin1');
    const cli = runCli({ file, arg: 'prog.c' });
    fs.rmSync(dir, { recursive: true, force: true });
    const fresh = await browser.newPage();
    await fresh.evaluateOnNewDocument(countCompiles);
    const problems = [];
    fresh.on('pageerror', e => problems.push(String(e)));
    await fresh.goto(pageUrl(fragmentOf(source)), { waitUntil: 'load' });
    await fresh.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    const shown = await fresh.evaluate(() => {
      const r = window.explorer.result;
      return {
        compiles: window.compileCalls,
        status: document.getElementById('status').textContent,
        result: r && { stdout: r.stdout, status: r.status, files: { out: r.files.out && String.fromCharCode(...r.files.out), lst: r.files.lst, t3: r.files.t3 } },
      };
    });
    await fresh.close();
    assert.equal(cli.status, 0);
    assert.doesNotMatch(shown.status, /stack/);
    assert.ok(shown.compiles.calls >= 1);
    assert.equal(shown.compiles.thrown, 0, 'no compile ran out of stack');
    assert.deepEqual(shown.result, cli);
    assert.deepEqual(problems, []);
  });
}
