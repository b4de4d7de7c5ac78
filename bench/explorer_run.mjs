// The explorer's run view in headless Chromium: how fast run mode goes
// against the machines' plain run loop in the same page, how much memory the
// history of a 50-million-step run holds (and the whole browser, by the
// OS's count, after such a run and a reset), and how long one step back
// takes anywhere in such a run.
//
//   node bench/explorer_run.mjs [SITE]      (default: explorer/site)
//
// The program counts forever; each machine runs to the step limit
// (50 000 000) with its snapshots taken as in any run. Run mode is timed
// from the key press to the stop, one machine at a time and both together;
// the plain run loop (machines::advance, as the run tools and runToEnd run)
// is timed in the worker, one machine at a time, best of five, and so are a
// million controls of one instruction each (started and advanced as the
// page does, without the messages between page and worker). A step back is timed from
// the control to the panel drawn anew, at 20 points spread over the run
// (each first reached by a seek, which is not timed).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const explorer = path.join(here, '..', 'explorer');
const site = path.resolve(process.argv[2] || path.join(explorer, 'site'));
process.env.EXPLORER_SITE = site;
const { launch, openPage } = await import(pathToFileURL(path.join(explorer, 'tests', 'browser.mjs')).href);

const source = 'main() {\n  x = 0;\n  while (1) { x = x + 1; if (x / 1000 * 1000 == x) print(x, " "); }\n}\n';
const fragment = `#code=${Buffer.from(source, 'latin1').toString('base64url')}`;
const LIMIT = 50000000;
const STEPS = 1000000;  // step controls timed in a row

// The resident memory of the browser and every process under it, in bytes,
// from /proc.
function browserRss(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const ppid = Number(fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    try {
      const m = fs.readFileSync(`/proc/${p}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
      if (m) total += Number(m[1]) * 1024;
    } catch { /* gone meanwhile */ }
    todo.push(...(children.get(p) || []));
  }
  return total;
}

const browser = await launch();
const pid = browser.process()?.pid;
try {
  const { page } = await openPage(browser, fragment);
  await page.waitForFunction(() => window.explorer.run?.machines?.t3 && window.explorer.run.verdict);
  // The time from the control to the panel drawn anew (the state arrives and
// is drawn before the control's answer), and the worker's part.
  const timed = (op, machines, arg) => page.evaluate(async (o, m, a) => {
    document.querySelector('.run-panel [data-machines]').value = m;
    const t0 = performance.now();
    const done = await window.explorer.run.control(o, a);
    return { page: performance.now() - t0, worker: done.ms };
  }, op, machines, arg);
  const control = async (...args) => (await timed(...args)).page;

  await new Promise(r => setTimeout(r, 1000));
  const rssBefore = pid ? browserRss(pid) : 0;
  console.log('run mode, to the step limit (50 000 000 steps per machine):');
  const runMode = {};
  for (const machines of ['t3', 'icode', 'both']) {
    await control('reset', 'both');
    const ms = await control('run', machines);
    const steps = machines === 'both' ? 2 * LIMIT : LIMIT;
    runMode[machines] = ms;
    console.log(`  ${machines.padEnd(6)} ${ms.toFixed(0).padStart(6)} ms  ${(steps / ms / 1000).toFixed(1)} million instructions/s`);
  }
  const { bytes } = await page.evaluate(() => window.explorer.run.measure());
  const info = await page.evaluate(() => ['t3', 'icode'].map(k => ({ snapshots: window.explorer.run.machines[k].snapshots, interval: window.explorer.run.machines[k].interval })));
  console.log(`history after the run: target ${(bytes[0] / 1e6).toFixed(1)} MB (${info[0].snapshots} snapshots every ${info[0].interval} steps), ` +
    `icode ${(bytes[1] / 1e6).toFixed(1)} MB (${info[1].snapshots} every ${info[1].interval})`);
  console.log('the plain run loop in the worker, to the step limit (best of 5), against run mode and one step per control:');
  // Best of five each: runs this short are easily slowed by the other work
  // of the machine.
  for (const machine of ['t3', 'icode']) {
    let stepMs = Infinity;
    for (let i = 0; i < 5; ++i) {
      await control('reset', 'both');
      stepMs = Math.min(stepMs, (await page.evaluate((m, n) => window.explorer.run.timeSteps(m, n), machine, STEPS)).ms);
    }
    let ms = Infinity;
    for (let i = 0; i < 5; ++i) ms = Math.min(ms, (await page.evaluate((l, m) => window.explorer.run.runToEnd(l, [m]), LIMIT, machine)).ms);
    const loopNs = ms * 1e6 / LIMIT, stepNs = stepMs * 1e6 / STEPS;
    console.log(`  ${machine.padEnd(6)} loop ${loopNs.toFixed(2)} ns per instruction; run mode ${(runMode[machine] / ms).toFixed(1)} times that; ` +
      `one step control per instruction ${stepNs.toFixed(1)} ns, ${(stepNs / loopNs).toFixed(1)} times`);
  }
  if (pid) {
    await control('reset', 'both');
    await new Promise(r => setTimeout(r, 1000));
    const rssAfter = browserRss(pid);
    console.log(`the whole browser (${(rssBefore / 1e6).toFixed(0)} MB resident before the runs): ` +
      `${((rssAfter - rssBefore) / 1e6).toFixed(1)} MB more after them and a reset`);
  }

  const times = { page: [], worker: [] };
  for (let i = 0; i < 20; ++i) {
    const at = Math.round(((i + 0.5) / 20) * LIMIT) + 12345 * i;
    await page.evaluate(async t => { await window.explorer.run.control('seek', { t3: t, icode: t }); }, at);
    const t = await timed('back', 'both');
    times.page.push(t.page);
    times.worker.push(t.worker);
  }
  if (process.env.BENCH_VERBOSE) console.log(times.page.map(t => t.toFixed(1)).join(" "));
  for (const list of Object.values(times)) list.sort((a, b) => a - b);
  const show = list => `median ${list[10].toFixed(1)} ms, max ${list[19].toFixed(1)} ms`;
  console.log(`one step back on both machines, 20 points of the run: in the worker ${show(times.worker)}; ` +
    `to the panel drawn anew ${show(times.page)}`);
  await page.close();

  // Calls 30000 deep again and again: every snapshot interval rewrites
  // tens of thousands of frame words, the worst case for the history.
  const deep = 'down(n) { if (n) down(n - 1); }\nmain() { while (1) down(30000); }\n';
  const { page: second } = await openPage(browser, `#code=${Buffer.from(deep, 'latin1').toString('base64url')}`);
  await second.waitForFunction(() => window.explorer.run?.machines?.t3 && window.explorer.run.verdict);
  const ms = await second.evaluate(async () => {
    const t0 = performance.now();
    await window.explorer.run.control('run');
    return performance.now() - t0;
  });
  const deepBytes = (await second.evaluate(() => window.explorer.run.measure())).bytes;
  const deepInfo = await second.evaluate(() => ['t3', 'icode'].map(k => ({ snapshots: window.explorer.run.machines[k].snapshots, interval: window.explorer.run.machines[k].interval })));
  console.log(`deep calls, both machines to the step limit in ${ms.toFixed(0)} ms: history target ${(deepBytes[0] / 1e6).toFixed(1)} MB ` +
    `(${deepInfo[0].snapshots} snapshots every ${deepInfo[0].interval} steps), icode ${(deepBytes[1] / 1e6).toFixed(1)} MB ` +
    `(${deepInfo[1].snapshots} every ${deepInfo[1].interval})`);
  const back = await second.evaluate(async () => (await window.explorer.run.control('back')).ms);
  console.log(`  one step back from its end: ${back.toFixed(1)} ms in the worker`);
  await second.close();
} finally {
  await browser.close();
}
