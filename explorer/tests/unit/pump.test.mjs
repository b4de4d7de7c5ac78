// The run worker's message pump against a session that stands in for the
// machines module: which messages it answers, when, and with what, as
// slices are run one by one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPump } from '../../src/run/pump.js';

// A session whose control is over after `controlSlices` calls of advance,
// and whose runs end after `runSteps` steps each.
function fakeSession({ controlSlices = 3, runSteps = {} } = {}) {
  const calls = [];
  const runs = new Map();
  let nextRun = 1;
  let left = 0;
  return {
    calls,
    runs,
    defaultLimit: 50000000,
    load: data => { calls.push(['load', data.name]); return { load: { t3: { status: 0, error: '' } }, places: { t3: 'places' } }; },
    setBreakpoints: lines => calls.push(['breakpoints', lines]),
    control: (op, machines, arg) => { calls.push(['control', op, machines, arg]); left = controlSlices; },
    advance: () => --left <= 0,
    step: machines => { calls.push(['step', machines]); return true; },
    cancel: () => calls.push(['cancel']),
    state: () => ({ machines: { t3: { ticks: 0 } }, transfer: [] }),
    where: () => ({ t3: { step: 4 } }),
    measure: () => ({ bytes: [1, 2] }),
    startRun: (limit, watch) => {
      const id = nextRun++;
      runs.set(id, { limit, watch, left: runSteps[limit] ?? 10 });
      return id;
    },
    advanceRun: (id, budget) => (runs.get(id).left -= budget) <= 0,
    runResults: id => ({ limit: runs.get(id).limit }),
    dropRun: id => runs.delete(id),
  };
}

// A pump whose tasks wait in a queue until `slice()` runs the next one,
// with a clock that moves 1 ms per reading.
function harness(options) {
  const api = fakeSession(options);
  const posted = [];
  const tasks = [];
  let clock = 0;
  const pump = createPump({ api, post: m => posted.push(m), now: () => (clock += 1), defer: fn => tasks.push(fn) });
  return {
    api,
    posted,
    send: m => pump.handle(m),
    slice: () => tasks.shift()?.(),
    drain() { while (tasks.length) tasks.shift()(); },
    replies: () => posted.filter(m => m.type === 'reply'),
  };
}

const load = { type: 'load', generation: 1, data: { name: 'p' }, breakpoints: [3] };

test('a new program is loaded, its places and state posted, and its verdict run started', () => {
  const h = harness({ runSteps: { 50000000: 1 } });
  h.send(load);
  assert.deepEqual(h.api.calls, [['load', 'p'], ['breakpoints', [3]]]);
  assert.deepEqual(h.posted.map(m => m.type), ['loaded', 'state']);
  assert.deepEqual(h.posted[0], { type: 'loaded', generation: 1, load: { t3: { status: 0, error: '' } }, places: { t3: 'places' } });
  assert.deepEqual([...h.api.runs.values()], [{ limit: 50000000, watch: true, left: 1 }]);
  h.drain();
  assert.deepEqual(h.posted.at(-1), { type: 'verdict', generation: 1, results: { limit: 50000000 } });
  assert.equal(h.api.runs.size, 0, 'the run is dropped once its results are out');
});

test('a control runs in slices and is answered once over, after the state', () => {
  const h = harness({ controlSlices: 2 });
  h.send(load);
  h.send({ type: 'control', id: 7, op: 'line', machines: ['t3', 'icode'] });
  assert.deepEqual(h.api.calls.at(-1), ['control', 'line', ['t3', 'icode'], null]);
  assert.deepEqual(h.replies(), [], 'nothing is done before a slice');
  h.drain();
  const last = h.posted.slice(-2);
  assert.deepEqual(last.map(m => m.type), ['state', 'reply']);
  assert.equal(last[0].running, false);
  assert.equal(last[1].id, 7);
  assert.equal(last[1].cancelled, undefined);
});

test('a pause or a new control ends the control under way at once', () => {
  const h = harness({ controlSlices: 1e9 });
  h.send(load);
  h.send({ type: 'control', id: 1, op: 'run', machines: ['t3'] });
  h.slice();
  h.send({ type: 'control', id: 2, op: 'step', machines: ['icode'] });
  assert.deepEqual(h.replies().map(r => [r.id, r.cancelled]), [[1, true]]);
  h.send({ type: 'pause', id: 3 });
  assert.deepEqual(h.replies().map(r => [r.id, r.cancelled]), [[1, true], [2, true], [3, undefined]]);
  assert.equal(h.api.calls.filter(c => c[0] === 'cancel').length, 2);
  assert.equal(h.posted.at(-2).type, 'state', 'the pause posts where the machines stand');
});

test('a runToEnd gives way to a later one and to a new program, and is answered as cancelled', () => {
  const h = harness({ runSteps: { 0: Infinity, 1000: 1, 50000000: Infinity } });
  h.send(load);
  h.send({ type: 'runToEnd', id: 1, limit: 0 });
  h.slice();
  h.send({ type: 'runToEnd', id: 2, limit: 1000 });
  assert.deepEqual(h.replies(), [{ type: 'reply', id: 1, error: 'runToEnd cancelled by a later runToEnd' }]);
  h.slice();
  const { ms, ...second } = h.replies()[1];
  assert.deepEqual(second, { type: 'reply', id: 2, results: { limit: 1000 } });
  assert.ok(ms > 0, 'with the time it took');
  h.send({ type: 'runToEnd', id: 3, limit: 0 });
  h.send({ ...load, generation: 2 });
  assert.deepEqual(h.replies()[2], { type: 'reply', id: 3, error: 'runToEnd cancelled by a new program' });
  assert.deepEqual([...h.api.runs.values()].map(r => r.watch), [true], "only the new program's verdict runs");
  assert.ok(!h.posted.some(m => m.type === 'verdict' && m.generation === 1), 'the old verdict is never posted');
});

test('before any program: controls answered at once, runToEnd refused, where() null', () => {
  const h = harness();
  h.send({ type: 'control', id: 1, op: 'step', machines: ['t3'] });
  h.send({ type: 'runToEnd', id: 2, limit: 10 });
  h.send({ type: 'where', id: 3 });
  assert.deepEqual(h.replies(), [
    { type: 'reply', id: 1 },
    { type: 'reply', id: 2, error: 'no program' },
    { type: 'reply', id: 3, where: null },
  ]);
  h.send(load);
  h.send({ type: 'where', id: 4 });
  assert.deepEqual(h.replies().at(-1), { type: 'reply', id: 4, where: { t3: { step: 4 } } });
});
