// The compile view's step back, run on demand (not by the test command):
//   node bench/compile_view.mjs [--steps N]
// Needs a built site (EXPLORER_SITE, default explorer/site) and chromium.
// For each 10000-byte source shape of bench.cpp that compiles, it opens the
// page, shows the compile view, and times, over N steps chosen at random
// in the time line, going from step k to step k - 1 (the "back one step"
// control) and from anywhere to step k (the slider): the view's drawing
// with the editor's marks and the layout they cause, until the page could
// paint. Then, for each shape, the view's start in the page: the traced
// compile and the time line, against the plain compile.
import { launch, pageUrl } from '../explorer/tests/browser.mjs';

const steps = Number(process.argv[process.argv.indexOf('--steps') + 1]) || 400;

// The shapes of bench.cpp: each repeats a unit while it fits, padded with
// blanks to exactly n bytes.
function fill(head, unit, tail, n) {
  let body = '';
  for (let i = 1; ; ++i) {
    const next = unit(i);
    if (head.length + body.length + next.length + tail.length > n) break;
    body += next;
  }
  return (head + body + tail).padEnd(n, ' ');
}
function nesting(n, sep) {
  const k = Math.floor((n - 20) / 10);
  const text = 'main(){' + sep + `if(x<y){${sep || ' '}`.repeat(k) + 'x=1;' + '}'.repeat(k) + '}' + (sep ? '\n' : '');
  return text.padEnd(n, ' ');
}
const shapes = {
  functions: n => fill('', i => `f${i}(a,b){return a*b+${i};}\n`, 'main(){x=f1(2,3);print(x);}\n', n),
  expressions: n => fill('main(){\n', () => 'x=a*b+c/(d-e)*f-g+h*(i+j)-(k<l)+(m==n);\n', 'print(x);}\n', n),
  strings: n => fill('main(){\n', () => 'print("the quick brown fox jumps over the lazy dog, 0123456789\\n");\n', '}\n', n),
  'nesting-lines': n => nesting(n, '\n'),
  'nesting-one-line': n => nesting(n, ''),
};

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

const browser = await launch();
const page = await browser.newPage();
await page.goto(pageUrl(), { waitUntil: 'load' });
await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.explorer?.result);
await page.click('[data-toggle="compile-pane"]');
await page.click('[data-toggle="tree-pane"]');
// Times, in the page, the plain compile, the traced compile and the time
// line the view builds from it (its class taken from the view's own).
function viewStart(source) {
  const compiler = window.explorer.page.compiler;
  const Timeline = window.explorer.compileView.timeline().constructor;
  const median = v => v.sort((a, b) => a - b)[v.length >> 1];
  const times = { compile: [], trace: [], timeline: [] };
  for (let i = 0; i < 8; ++i) {
    const t = performance.now();
    const result = compiler.compile(source, 'prog.c');
    const compiled = performance.now();
    const trace = compiler.trace(source, 'prog.c', result.t3);
    const traced = performance.now();
    new Timeline(trace);
    if (i === 0) continue;
    times.compile.push(compiled - t);
    times.trace.push(traced - compiled);
    times.timeline.push(performance.now() - traced);
  }
  return { compile: median(times.compile), trace: median(times.trace), timeline: median(times.timeline) };
}

const starts = [];
console.log('shape              bytes  events  back: median    p99    max   seek: median    p99    max');
for (const [name, make] of Object.entries(shapes)) {
  const source = make(10000);
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.evaluate(text => window.explorer.page.load(text), source);
  await page.waitForFunction(n => window.explorer.compiles > n, {}, count);
  await page.waitForFunction(() => window.explorer.compileView.length > 0);
  const r = await page.evaluate(async steps => {
    const view = window.explorer.compileView;
    const pane = document.getElementById('compile-pane');
    const n = view.length;
    let seed = 12345;
    const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % (n + 1);
    const timed = k => {
      const t0 = performance.now();
      view.go(k);
      view.flush?.();  // the editor's marks, which wait for the frame
      void pane.offsetHeight;  // the layout the drawing causes
      return performance.now() - t0;
    };
    // Each timed step starts from the page at rest: two frames after the
    // step before (the editor scrolls in the frame after its marks).
    const rest = async () => {
      await new Promise(requestAnimationFrame);
      await new Promise(requestAnimationFrame);
    };
    const back = [], seek = [];
    for (let i = 0; i < steps; ++i) {
      const k = Math.max(1, random());
      view.go(k);
      await rest();
      back.push(timed(k - 1));
      await rest();
      view.go(random());
      await rest();
      seek.push(timed(Math.max(0, random())));
    }
    return { n, back, seek, status: window.explorer.result.status };
  }, steps);
  if (r.status !== 0) {
    console.log(`${name.padEnd(17)}  10000  compile failed with status ${r.status}`);
    continue;
  }
  starts.push([name, await page.evaluate(viewStart, source)]);
  const f = v => `${v.toFixed(2)}ms`.padStart(7);
  console.log(`${name.padEnd(17)}  10000 ${String(r.n).padStart(7)}       ${f(percentile(r.back, 0.5))}${f(percentile(r.back, 0.99))}${f(Math.max(...r.back))}         ${f(percentile(r.seek, 0.5))}${f(percentile(r.seek, 0.99))}${f(Math.max(...r.seek))}`);
}
// The view's start in the page, against the plain compile of the same
// source: the traced compile read and the time line built from it
// (medians of 7, after one of each).
console.log('\nthe start in the page  compile   trace  time line   extra');
for (const [name, t] of starts) {
  const f = v => `${v.toFixed(1)}ms`.padStart(8);
  console.log(`${name.padEnd(20)} ${f(t.compile)}${f(t.trace)}   ${f(t.timeline)}${f(t.trace + t.timeline - t.compile)}`);
}
await browser.close();
