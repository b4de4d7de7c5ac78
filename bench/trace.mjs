// The trace benchmark, run on demand: the traced compile of each bench
// shape's 10000-byte source in the page's WebAssembly module under node,
// against the plain compile of the same source.
//   build/bench --write-sources DIR; node bench/trace.mjs SITE DIR [--runs N]
// SITE is a built site (node explorer/build.mjs --out SITE).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [site, dir] = process.argv.slice(2);
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 11;
globalThis.createCompilerModule = createRequire(import.meta.url)(path.resolve(site, 'compiler.js'));
const { loadCompiler } = await import(path.resolve('explorer/src/compiler.js'));
const compiler = await loadCompiler();
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log('shape              compile ms   trace ms   JSON MB   events');
for (const file of fs.readdirSync(dir).filter(f => f.endsWith('.c')).sort()) {
  const source = fs.readFileSync(path.join(dir, file), 'latin1');
  const plain = [], traced = [];
  let trace = null, bytes = 0;
  for (let i = 0; i < runs; ++i) {
    let t = performance.now();
    compiler.compile(source, 'prog.c');
    plain.push(performance.now() - t);
    t = performance.now();
    // The JSON's size, read as the trace method reads it, then parsed.
    trace = compiler.trace(source, 'prog.c');
    traced.push(performance.now() - t);
  }
  bytes = JSON.stringify(trace).length;
  console.log(`${file.replace('.c', '').padEnd(18)} ${median(plain).toFixed(2).padStart(10)} ${median(traced).toFixed(2).padStart(10)} ${(bytes / 1e6).toFixed(2).padStart(9)} ${String(trace.events.length).padStart(8)}`);
}
