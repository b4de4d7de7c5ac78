// The run session of the machines module (explorer/wasm/machines_module.cpp)
// as the worker's pump uses it: strings of one character per byte in and
// out, the page's names of controls and machines, and the state of each
// machine as the panel draws it.
import { limits, memoryMap } from '../generated/facts.js';

const MACHINES = { t3: 0, icode: 1 };
const CONTROLS = ['step', 'back', 'line', 'backLine', 'over', 'backOver', 'out', 'backOut',
  'run', 'backRun', 'cursor', 'seek', 'reset'];
const DEFAULT_LIMIT = limits.stepLimit;

// The functions and globals of the compile, as the module reads them.
export function symbolsText(functions = [], globals = []) {
  const lines = [];
  for (const f of functions) {
    lines.push(`f ${f.name} ${f.position} ${f.parameters}`);
    for (const v of f.locals) lines.push(`l ${v.name} ${v.offset} ${v.size}`);
  }
  for (const g of globals) lines.push(`g ${g.name} ${g.offset} ${g.size}`);
  return lines.join('\n');
}

// Drive 0 the target, 1 the icode machine, 2 both.
export function driveOf(machines) {
  const t3 = machines.includes('t3'), icode = machines.includes('icode');
  return t3 && icode ? 2 : t3 ? 0 : 1;
}

export function sessionApi(M) {
  const withBytes = (text, fn) => {
    const p = M._malloc(text.length + 1);
    for (let i = 0; i < text.length; ++i) M.HEAPU8[p + i] = text.charCodeAt(i) & 0xff;
    try { return fn(p, text.length); } finally { M._free(p); }
  };
  const withInts = (values, fn) => {
    const p = M._malloc(4 * values.length + 4);
    M.HEAP32.set(values, p >> 2);
    try { return fn(p, values.length); } finally { M._free(p); }
  };
  const byteString = (p, n) => {
    let s = '';
    for (let i = 0; i < n; i += 8192) s += String.fromCharCode.apply(null, M.HEAPU8.subarray(p + i, p + Math.min(n, i + 8192)));
    return s;
  };
  const json = p => JSON.parse(M.UTF8ToString(p));
  let loaded = { t3: false, icode: false };

  function places(m) {
    const n = M._run_pc_count(m);
    const p = M._run_places(m) >> 2;
    const table = { lines: [], positions: [], fileLines: [] };
    for (let pc = 0; pc < n; ++pc) {
      table.lines.push(M.HEAP32[p + 3 * pc]);
      table.positions.push(M.HEAP32[p + 3 * pc + 1]);
      table.fileLines.push(M.HEAP32[p + 3 * pc + 2]);
    }
    return table;
  }

  return {
    defaultLimit: DEFAULT_LIMIT,

    // data: t3, out (byte strings or null), t3Name, outName, lineOfPosition,
    // t3Positions, functions, globals. Answers {load, places} of the
    // machines whose file there is.
    load(data) {
      M._run_input_begin();
      const bytes = (field, text) => withBytes(text, (p, n) => M._run_input_bytes(field, p, n));
      if (data.t3 !== null && data.t3 !== undefined) bytes(0, data.t3);
      if (data.out !== null && data.out !== undefined) bytes(1, data.out);
      bytes(2, data.t3Name || 'prog.t3');
      bytes(3, data.outName || 'prog.out');
      bytes(4, symbolsText(data.functions, data.globals));
      withInts(data.lineOfPosition || [], (p, n) => M._run_input_ints(0, p, n));
      withInts(data.t3Positions || [], (p, n) => M._run_input_ints(1, p, n));
      M._run_load();
      const load = {}, table = {};
      loaded = { t3: data.t3 !== null && data.t3 !== undefined, icode: data.out !== null && data.out !== undefined };
      for (const [name, m] of Object.entries(MACHINES)) {
        if (!loaded[name]) continue;
        const status = M._run_load_status(m);
        load[name] = { status, error: status ? M.UTF8ToString(M._run_load_error(m)) : '' };
        table[name] = places(m);
      }
      return { load, places: table };
    },

    setBreakpoints(lines) {
      withInts(lines, (p, n) => M._run_set_breakpoints(p, n));
    },

    // op: a name of CONTROLS; arg: the cursor's line, or a seek's ticks
    // (a number, or {t3, icode}).
    control(op, machines, arg) {
      const control = CONTROLS.indexOf(op);
      if (control < 0) return;
      const ticks = name => (typeof arg === 'object' && arg !== null ? arg[name] : arg) ?? 0;
      M._run_start(control, driveOf(machines), op === 'cursor' ? arg || 0 : 0,
        op === 'seek' ? ticks('t3') : 0, op === 'seek' ? ticks('icode') : 0);
    },
    advance: budget => M._run_advance(budget) === 1,
    // A `step` control started and done in one call; true: it is over.
    step: machines => {
      M._run_step(driveOf(machines));
      return true;
    },
    cancel: () => M._run_cancel(),

    // {machines: {t3, icode}, following, transfer}: the state of each
    // machine whose file there is, its memory a copy to hand over, and which
    // machine the last control followed ('both' when they stand in step).
    state() {
      const machines = {}, transfer = [];
      for (const [name, m] of Object.entries(MACHINES)) {
        if (!loaded[name]) continue;
        const view = json(M._run_view(m));
        view.output = byteString(M._run_output(m), M._run_output_size(m));
        const mp = M._run_memory(m) >> 2;
        view.memory = new Int32Array(M.HEAP32.subarray(mp, mp + memoryMap.words));
        transfer.push(view.memory.buffer);
        machines[name] = view;
      }
      return { machines, following: json(M._run_where()).following, transfer };
    },

    where: () => json(M._run_where()),
    // For the benchmark: `count` controls of one instruction on one machine,
    // each one call as the pump makes it; answers the milliseconds.
    timeSteps(machine, count, now) {
      const t0 = now();
      for (let i = 0; i < count; ++i) M._run_step(MACHINES[machine]);
      return now() - t0;
    },
    measure: () => ({ bytes: ['t3', 'icode'].map(name => (loaded[name] ? json(M._run_view(MACHINES[name])).historyBytes : 0)) }),

    // Runs to the end apart from the session: the verdict's (watching for
    // the shapes) with the default limit, runToEnd's with its own; on the
    // machines named (both when none are).
    startRun: (limit, watch, machines = ['t3', 'icode']) =>
      M._run_job_start(limit, watch ? 1 : 0, (machines.includes('t3') ? 1 : 0) | (machines.includes('icode') ? 2 : 0)),
    advanceRun: (id, budget) => M._run_job_advance(id, budget) === 1,
    // {t3, icode} of {output, status, steps, error, maxSp, readFrameWord}.
    runResults(id) {
      const r = json(M._run_job_result(id));
      const results = {};
      for (const [name, m] of Object.entries(MACHINES)) {
        results[name] = {
          ...r[name],
          output: byteString(M._run_job_output(id, m), M._run_job_output_size(id, m)),
          maxSp: r.maxSp,
          readFrameWord: r.readFrameWord,
        };
      }
      return results;
    },
    dropRun: id => M._run_job_drop(id),
  };
}
