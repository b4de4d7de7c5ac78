// The run worker: both machines of the run view, away from the page so that
// the page never waits for them.
//
// `workerMain` is the whole worker in one function. The panel starts it
// from its own text (a Blob URL, which a page opened from file:// may
// start), after the text of the machines' WebAssembly module; so it uses
// nothing from outside but the worker's globals, `createModule` and the
// `facts` it is given ({stepLimit, memoryWords}, the machines' own).
//
// Each machine has a timeline: the state of its slot in the module, and
// snapshots of it every `interval` ticks. Going to any tick restores the
// nearest snapshot at or before it and runs forward from there; a run is
// deterministic, so this gives back exactly the earlier state, output
// included. Snapshots are thinned (every other one dropped, the interval
// doubled) when they hold more than a fixed number of bytes, which bounds
// their memory for any length of run. Searching backwards (the previous
// line, the previous breakpoint) replays one snapshot interval at a time,
// latest first.
//
// Work is done in jobs of slices of about 30 ms; between slices the worker
// reads its messages, so a pause is answered at once.
export function workerMain(scope, createModule, facts) {
  const SLOTS = { t3: 0, icode: 1 };
  const CHECK = { t3: 2, icode: 3 };      // the run to the end behind the disagreement notice
  const TO_END = { t3: 4, icode: 5 };     // window.explorer.runToEnd
  const DEFAULT_LIMIT = facts.stepLimit;
  const STOP_BREAK = 1, STOP_LINE = 2, STOP_DEPTH = 4;
  const OUTCOME = { budget: 0, stopped: 1, error: 2, hit: 3 };
  const ANY_DEPTH = 2147483647;
  const SLICE_MS = 30;
  const FRAMES_SHOWN = 64;
  // Snapshots: one every FIRST_INTERVAL ticks, every other one dropped (and
  // the interval doubled) whenever a machine's history would hold more than
  // HISTORY_BYTES.
  const FIRST_INTERVAL = 65536;
  const HISTORY_BYTES = 40e6;

  let M = null;
  const ready = createModule().then(m => { M = m; });

  const cstring = text => {
    const p = M._malloc(text.length + 1);
    for (let i = 0; i < text.length; ++i) M.HEAPU8[p + i] = text.charCodeAt(i) & 0xff;
    M.HEAPU8[p + text.length] = 0;
    return p;
  };
  const byteString = (p, n) => {
    let s = '';
    for (let i = 0; i < n; i += 8192) s += String.fromCharCode.apply(null, M.HEAPU8.subarray(p + i, p + Math.min(n, i + 8192)));
    return s;
  };

  // Loads a program (a byte string) into a slot; answers {status, error}.
  function loadSlot(slot, kind, bytes, name) {
    const p = cstring(bytes), n = cstring(name);
    const status = M._machines_load(slot, kind, p, bytes.length, n);
    M._free(p);
    M._free(n);
    return { status, error: status ? M.UTF8ToString(M._machines_error(slot)) : '' };
  }

  // Where every pc of a slot stands: its source line (from the compile's
  // viewer data), its code position and, on the target, its file line.
  function placesOf(slot, kind, data) {
    const count = M._machines_pc_count(slot);
    const places = { lines: [], positions: [], fileLines: [] };
    for (let pc = 0; pc < count; ++pc) {
      let position = pc;
      if (kind === 0) {
        const fileLine = M._machines_t3_line(slot, pc);
        places.fileLines.push(fileLine);
        position = data.t3Positions[fileLine - 1] ?? -1;
      }
      places.positions.push(position);
      places.lines.push(position > 0 ? data.lineOfPosition[position] || 0 : 0);
    }
    const p = M._machines_lines(slot) >> 2;
    M.HEAP32.set(places.lines, p);
    return places;
  }

  function setMarks(slot, pcLines, sourceLines) {
    const p = M._machines_marks(slot);
    const wanted = new Set(sourceLines);
    pcLines.forEach((line, pc) => { M.HEAPU8[p + pc] = wanted.has(line) ? 1 : 0; });
  }

  class Timeline {
    constructor(slot) {
      this.slot = slot;
      this.snaps = [];
      this.reset();
    }
    get tick() { return M._machines_ticks(this.slot); }
    get status() { return M._machines_status(this.slot); }
    get ended() { return this.status >= 0; }
    reset() {
      for (const s of this.snaps) M._machines_free(s.id);
      M._machines_reset(this.slot);
      this.snaps = [{ tick: 0, id: M._machines_snapshot(this.slot) }];
      this.interval = FIRST_INTERVAL;
      this.endTick = null;
    }
    // Runs at most `budget` ticks under the stop conditions; snapshots at
    // every multiple of the interval past the last one.
    forward(budget, mode = 0, depthLimit = ANY_DEPTH) {
      M._machines_set_stop(this.slot, mode, depthLimit);
      let left = budget;
      while (left > 0) {
        const t = this.tick;
        const boundary = (Math.floor(t / this.interval) + 1) * this.interval;
        const outcome = M._machines_run(this.slot, Math.min(left, boundary - t));
        const now = this.tick;
        left -= now - t;
        if (now % this.interval === 0 && now > this.snaps[this.snaps.length - 1].tick && !this.ended) this.addSnapshot();
        if (this.ended && this.endTick === null) this.endTick = now;
        if (outcome !== OUTCOME.budget) return outcome;
        if (now === t) return OUTCOME.budget;
      }
      return OUTCOME.budget;
    }
    addSnapshot() {
      this.snaps.push({ tick: this.tick, id: M._machines_snapshot(this.slot) });
      while (this.snapshotBytes() > HISTORY_BYTES && this.snaps.length > 2) {
        this.interval *= 2;
        this.snaps = this.snaps.filter(s => {
          if (s.tick % this.interval === 0) return true;
          M._machines_free(s.id);
          return false;
        });
      }
    }
    // Index of the last snapshot at or before tick t.
    snapBefore(t) {
      let lo = 0, hi = this.snaps.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (this.snaps[mid].tick <= t) lo = mid; else hi = mid - 1;
      }
      return lo;
    }
    // Puts the state at the latest point from which tick t is reached by
    // running forward; answers how many ticks are left to run.
    approach(t) {
      const k = this.snapBefore(t);
      const now = this.tick;
      if (!(now <= t && now >= this.snaps[k].tick)) M._machines_restore(this.slot, this.snaps[k].id);
      return t - this.tick;
    }
    snapshotBytes() {
      return M._machines_history_bytes(this.slot);
    }
  }

  let program = null;   // {data, lines: {t3, icode}, loaded: {t3, icode}}
  const timelines = {};
  let jobs = [];
  let marks = [];
  let lastPost = 0;

  // ---- jobs ---------------------------------------------------------------

  // Runs forward until a stop condition holds, the program ends, or
  // `maxTicks` ticks are done.
  function forwardJob(tl, mode, depthLimit, maxTicks = Infinity) {
    let done = 0;
    return budget => {
      const t = tl.tick;
      const outcome = tl.forward(Math.min(budget, maxTicks - done), mode, depthLimit);
      done += tl.tick - t;
      return outcome !== OUTCOME.budget || done >= maxTicks || tl.tick === t;
    };
  }

  function seekJob(tl, target) {
    let started = false;
    return budget => {
      if (!started) {
        started = true;
        if (tl.endTick !== null && target > tl.endTick) target = tl.endTick;
        if (target < 0) target = 0;
        tl.approach(target);
      }
      const left = target - tl.tick;
      if (left <= 0) return true;
      const t = tl.tick;
      tl.forward(Math.min(budget, left));
      return tl.tick === target || tl.tick === t;
    };
  }

  // Goes back to the last tick before the current one whose state meets
  // the conditions (mode, depthLimit); to tick 0 when none does.
  function backJob(tl, mode, depthLimit) {
    const before = tl.tick;
    let k = tl.snapBefore(Math.max(0, before - 1));
    let seek = null;
    return () => {
      if (seek) return seek(Infinity);
      if (before === 0) return true;
      const from = tl.snaps[k];
      const until = Math.min(before, k + 1 < tl.snaps.length ? tl.snaps[k + 1].tick : before);
      M._machines_restore(tl.slot, from.id);
      M._machines_set_stop(tl.slot, mode, depthLimit);
      const found = M._machines_scan(tl.slot, until);
      if (found >= 0 || k === 0) {
        seek = seekJob(tl, found >= 0 ? found : 0);
        return seek(Infinity);
      }
      k -= 1;
      return false;
    };
  }

  function cursorMarks(line) {
    return line === null ? marks : [...marks, line];
  }

  // The job of one control on one machine.
  function jobFor(op, name, arg) {
    const tl = timelines[name];
    const depth = M._machines_depth(tl.slot);
    const slot = tl.slot;
    const lines = program.lines[name];
    setMarks(slot, lines, op === 'cursor' ? cursorMarks(arg) : marks);
    switch (op) {
    case 'step': return forwardJob(tl, 0, ANY_DEPTH, 1);
    case 'back': return seekJob(tl, tl.tick - 1);
    case 'line': return forwardJob(tl, STOP_LINE, ANY_DEPTH);
    case 'backLine': return backJob(tl, STOP_LINE, ANY_DEPTH);
    case 'over': return forwardJob(tl, STOP_LINE | STOP_BREAK, depth);
    case 'backOver': return backJob(tl, STOP_LINE | STOP_BREAK, depth);
    case 'out': return forwardJob(tl, STOP_DEPTH | STOP_BREAK, depth - 1);
    case 'backOut': return backJob(tl, STOP_DEPTH, depth - 1);
    case 'run': return forwardJob(tl, STOP_BREAK, ANY_DEPTH);
    case 'cursor': return forwardJob(tl, STOP_BREAK, ANY_DEPTH);
    case 'backRun': return backJob(tl, STOP_BREAK, ANY_DEPTH);
    case 'seek': return seekJob(tl, typeof arg === 'object' ? arg[name] : arg);
    case 'reset': tl.reset(); return () => true;
    default: return () => true;
    }
  }

  let pump = null;
  function schedule() {
    if (!pump) {
      pump = new MessageChannel();
      pump.port1.onmessage = work;
    }
    pump.port2.postMessage(0);
  }
  let scheduled = false;
  function kick() {
    if (!scheduled) {
      scheduled = true;
      schedule();
    }
  }

  let budget = 1 << 20;
  function work() {
    scheduled = false;
    const t0 = performance.now();
    while (jobs.length && performance.now() - t0 < SLICE_MS) {
      const s0 = performance.now();
      for (const job of jobs) job.done = job.done || job.run(budget);
      const finished = jobs.filter(j => j.done);
      jobs = jobs.filter(j => !j.done);
      const ms = performance.now() - s0;
      if (ms < SLICE_MS / 4 && budget < (1 << 24)) budget *= 2;
      else if (ms > SLICE_MS && budget > 1024) budget >>= 1;
      for (const j of finished) if (j.onDone) j.onDone();
    }
    const now = performance.now();
    const controlling = jobs.some(j => !j.background);
    if (controlling && now - lastPost > 100) {
      lastPost = now;
      postState(true);
    }
    if (jobs.length) kick();
  }

  // ---- the state the page shows ------------------------------------------

  function machineState(name) {
    const tl = timelines[name];
    const slot = tl.slot;
    const pc = M._machines_pc(slot);
    const rp = M._machines_registers(slot) >> 2;
    const regs = Array.from(M.HEAP32.subarray(rp, rp + (name === 't3' ? 32 : 3)));
    const stackSize = M._machines_stack_size(slot);
    const sp = M._machines_stack(slot) >> 2;
    const frameCount = M._machines_frame_count(slot);
    const fp = M._machines_frames(slot) >> 2;
    // The outermost calls and the innermost ones; deep recursion leaves out
    // those in between (frameCount says how many there are).
    const frames = [];
    for (let i = 0; i < frameCount; ++i) {
      if (i === FRAMES_SHOWN / 4 && frameCount > FRAMES_SHOWN) i = frameCount - (FRAMES_SHOWN - FRAMES_SHOWN / 4);
      frames.push([M.HEAP32[fp + 4 * i], M.HEAP32[fp + 4 * i + 1], M.HEAP32[fp + 4 * i + 2]]);
    }
    const mp = M._machines_memory(slot) >> 2;
    const memory = new Int32Array(M.HEAP32.subarray(mp, mp + facts.memoryWords));
    const outSize = M._machines_output_size(slot);
    const status = M._machines_status(slot);
    return {
      ticks: tl.tick,
      status,
      error: status > 0 ? M.UTF8ToString(M._machines_error(slot)) : '',
      pc,
      line: program.lines[name][pc] || 0,
      bp: M._machines_bp(slot),
      regs,
      flags: M._machines_flags(slot),
      stack: stackSize ? Array.from(M.HEAP32.subarray(sp, sp + stackSize)) : [],
      base: M._machines_stack_base(slot),
      frames,
      frameCount,
      stats: [0, 1, 2, 3].map(k => M._machines_stat(slot, k)),
      output: byteString(M._machines_output(slot), outSize),
      memory,
      snapshots: tl.snaps.length,
      interval: tl.interval,
      snapshotBytes: tl.snapshotBytes(),
    };
  }

  function postState(running) {
    if (!program) return;
    const machines = {};
    const transfer = [];
    for (const name of ['t3', 'icode']) {
      if (!program.loaded[name]) continue;
      machines[name] = machineState(name);
      transfer.push(machines[name].memory.buffer);
    }
    scope.postMessage({ type: 'state', running, machines }, transfer);
  }

  // ---- runs to the end ---------------------------------------------------

  // Runs both programs from the start in the check slots; calls back with
  // {t3, icode} of {output, status, steps, error, maxSp, readFrameWord}.
  function runBoth(prog, slots, limit, onDone, keep) {
    const results = {};
    let pending = 0;
    for (const name of ['t3', 'icode']) {
      const slot = slots[name];
      const kind = SLOTS[name];
      const file = name === 't3' ? prog.data.t3 : prog.data.out;
      const fileName = prog.names[name];
      const loaded = loadSlot(slot, kind, file ?? '', fileName);
      M._machines_set_limit(slot, limit);
      M._machines_set_stop(slot, 0, ANY_DEPTH);
      const finish = () => {
        const size = M._machines_output_size(slot);
        results[name] = {
          output: byteString(M._machines_output(slot), size),
          status: M._machines_status(slot),
          steps: M._machines_stat(slot, 0),
          error: M.UTF8ToString(M._machines_error(slot)),
          maxSp: M._machines_max_sp(slot),
          readFrameWord: M._machines_read_frame_word(slot) === 1,
        };
        if (--pending === 0) onDone(results);
      };
      ++pending;
      const job = { run: b => M._machines_run(slot, b) !== OUTCOME.budget, onDone: finish, background: true, keep };
      if (loaded.status) job.run = () => true;
      jobs.push(job);
    }
    kick();
  }

  // ---- messages ----------------------------------------------------------

  function load(message) {
    for (const tl of Object.values(timelines)) for (const s of tl.snaps) M._machines_free(s.id);
    cancelControls(j => j.keep);
    const data = message.data;
    program = {
      data,
      names: { t3: data.t3Name || 'prog.t3', icode: data.outName || 'prog.out' },
      lines: {},
      places: {},
      loaded: {},
      load: {},
    };
    for (const name of ['t3', 'icode']) {
      const slot = SLOTS[name];
      const file = name === 't3' ? data.t3 : data.out;
      program.loaded[name] = file !== null && file !== undefined;
      if (!program.loaded[name]) continue;
      program.load[name] = loadSlot(slot, slot, file, program.names[name]);
      program.places[name] = placesOf(slot, slot, data);
      program.lines[name] = program.places[name].lines;
      timelines[name] = new Timeline(slot);
    }
    marks = message.breakpoints || [];
    scope.postMessage({ type: 'loaded', generation: message.generation, load: program.load, places: program.places });
    postState(false);
    runBoth(program, CHECK, DEFAULT_LIMIT, results => scope.postMessage({ type: 'verdict', generation: message.generation, results }));
  }

  // Drops the jobs of the controls under way (a pause, a new control or a
  // new program); each of their controls is answered as done.
  function cancelControls(keep = j => j.background) {
    const ids = new Set(jobs.filter(j => !keep(j)).map(j => j.id).filter(id => id !== undefined));
    jobs = jobs.filter(keep);
    for (const id of ids) scope.postMessage({ type: 'done', id, cancelled: true });
  }

  function control(message) {
    cancelControls();
    if (!program) {
      scope.postMessage({ type: 'done', id: message.id });
      return;
    }
    let pending = 0;
    const started = performance.now();
    for (const name of message.machines) {
      if (!program.loaded[name]) continue;
      ++pending;
      jobs.push({
        id: message.id,
        run: jobFor(message.op, name, message.arg ?? null),
        onDone: () => {
          if (--pending > 0) return;
          jobs = jobs.filter(j => j.id !== message.id);
          const ms = performance.now() - started;
          postState(false);
          scope.postMessage({ type: 'done', id: message.id, ms });
        },
      });
    }
    if (pending === 0) scope.postMessage({ type: 'done', id: message.id });
    kick();
  }

  // Runs to the end one after the other, each on the program loaded when
  // it was asked for.
  const toEnd = [];
  function nextToEnd() {
    const message = toEnd[0];
    runBoth(message.program, TO_END, message.limit, results => {
      scope.postMessage({ type: 'ran', id: message.id, results });
      toEnd.shift();
      if (toEnd.length) nextToEnd();
    }, true);
  }

  function handle(message) {
    switch (message.type) {
    case 'load': load(message); break;
    case 'breakpoints': marks = message.lines; break;
    case 'control': control(message); break;
    case 'pause':
      cancelControls();
      postState(false);
      scope.postMessage({ type: 'done', id: message.id });
      break;
    case 'runToEnd':
      if (!program) {
        scope.postMessage({ type: 'ran', id: message.id, error: 'no program' });
        break;
      }
      toEnd.push({ ...message, program });
      if (toEnd.length === 1) nextToEnd();
      break;
    case 'measure':
      scope.postMessage({ type: 'measured', id: message.id, bytes: Object.values(timelines).map(t => t.snapshotBytes()) });
      break;
    default: break;
    }
  }

  scope.onmessage = event => { ready.then(() => handle(event.data)); };
}
