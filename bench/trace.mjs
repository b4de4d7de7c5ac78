// The trace benchmark, run on demand: for each bench shape's 10000-byte
// source, the page's WebAssembly module under node, the plain compile
// against the compile view's start: the traced compile read into JS, then
// what the view builds from it before it shows a step (the time line and
// the syntax tree). `extra` is the median of that start less the median of
// the plain compile; `MB` what the trace and its model hold in JS once
// built (the heap and array buffers after a full collection, the
// module's memory and the compile's result, which the page holds anyway,
// left out).
//   build/bench --write-sources DIR; node bench/trace.mjs SITE DIR [--runs N] [--src DIR]
// SITE is a built site (node explorer/build.mjs --out SITE); --src the
// page's sources to load (explorer/src of this checkout by default).
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';

// The heap is measured after full collections, which node gives on demand
// only when started with --expose-gc.
if (typeof globalThis.gc !== 'function') {
  const child = spawnSync(process.execPath, ['--expose-gc', ...process.argv.slice(1)], { stdio: 'inherit' });
  process.exit(child.status ?? 1);
}

const [site, dir] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const runs = Number(option('--runs', 11));
const src = path.resolve(option('--src', 'explorer/src'));

globalThis.createCompilerModule = createRequire(import.meta.url)(path.resolve(site, 'compiler.js'));
const { loadCompiler } = await import(path.join(src, 'compiler.js'));
const { Timeline } = await import(path.join(src, 'compile_view/timeline.js'));
const { buildTree } = await import(path.join(src, 'compile_view/tree.js'));
const compiler = await loadCompiler();
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// What the compile view holds for a source, given the plain compile's
// result as the page holds it (the trace reads its assembly lines from
// that result's .t3 text).
const start = (source, result) => {
  const trace = compiler.trace(source, 'prog.c', result.t3);
  const read = performance.now();
  const timeline = new Timeline(trace);
  const tree = buildTree(trace.events);
  return { trace, timeline, tree, read };
};

// The bytes JS holds: its heap and its array buffers but the module's own memory.
const held = () => {
  gc();
  gc();
  const m = process.memoryUsage();
  return m.heapUsed + m.arrayBuffers - compiler.module.HEAPU8.buffer.byteLength;
};

const pad = (v, n) => String(v).padStart(n);
console.log('shape              compile ms   trace ms   model ms   extra ms      MB   events');
for (const file of fs.readdirSync(dir).filter(f => f.endsWith('.c')).sort()) {
  const source = fs.readFileSync(path.join(dir, file), 'latin1');
  const plain = [], traced = [], model = [], whole = [];
  let length = 0;
  for (let i = 0; i < runs; ++i) {
    let t = performance.now();
    const result = compiler.compile(source, 'prog.c');
    plain.push(performance.now() - t);
    t = performance.now();
    const view = start(source, result);
    const done = performance.now();
    traced.push(view.read - t);
    model.push(done - view.read);
    whole.push(done - t);
    length = view.timeline.length;
  }
  const result = compiler.compile(source, 'prog.c');
  const before = held();
  let kept = start(source, result);
  const bytes = held() - before;
  kept = null;
  console.log(`${file.replace('.c', '').padEnd(18)} ${pad(median(plain).toFixed(2), 10)} ${pad(median(traced).toFixed(2), 10)} ` +
    `${pad(median(model).toFixed(2), 10)} ${pad((median(whole) - median(plain)).toFixed(2), 10)} ${pad((bytes / 1e6).toFixed(2), 7)} ${pad(length, 8)}`);
}
