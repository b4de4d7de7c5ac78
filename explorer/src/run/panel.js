// The run panel: the program of the editor on both machines, side by side,
// stepped forwards and backwards.
//
// The machines run in a worker (client.js, worker_main.js) that holds the
// run session of the machines module, so that the page never waits for
// them and a run can always be paused. After every compile that wrote
// files other than those loaded, the panel loads the .t3 text and the .out
// bytes into it; the worker then also runs both to the end to compare what
// they print (verdict.js). Every control (controller.js) goes to the
// worker as one message, and every stop comes back as the state of both
// machines, which the panel draws (view/machine.js) and marks in the
// editor, the listing and the assembly.
//
// Breakpoints are the editor's (../breakpoints.js: its gutter and line
// numbers), and a click at the left edge of a row of the listing or the
// assembly, or F9 on a view's cursor row, sets one on that row's source
// line. The steps and the breakpoints go into the page's address
// (../link.js). Each stop is said once to a screen reader (../announce.js).
//
// ctx: container, editor (CodeMirror EditorView), latest(), onCompile(fn),
// markSource / markListing / markAssembly(cls, lines, scroll): see main.js.
import { StateEffect } from '@codemirror/state';
import { breakpointLines, breakpointListener, breakpoints, setBreakpoints, toggleBreakpoint } from '../breakpoints.js';
import { readLink, LinkWriter } from '../link.js';
import { announce } from '../announce.js';
import { startRunWorker } from './client.js';
import { mountController, selectedMachines, toolbarHtml } from './controller.js';
import { shapesHtml, showVerdict } from './verdict.js';
import { bindViewBreakpoints, rowSourceLine, viewBreakpointRows } from './view_breakpoints.js';
import { bindTimeline, timelineHtml } from './timeline.js';
import { machineHtml } from './view/machine.js';
import { panelCss } from './style.js';
import { limits } from '../generated/facts.js';

const DEFAULT_LIMIT = limits.stepLimit;

export function mountRunPanel(ctx) {
  const root = ctx.container;
  const style = document.createElement('style');
  style.textContent = panelCss;
  document.head.append(style);
  root.classList.add('run-panel');
  root.innerHTML = `
    <h2>Run</h2>
    <div class="run-toolbar" role="toolbar" aria-label="run controls">${toolbarHtml()}</div>
    ${timelineHtml()}
    <div class="run-status" data-run-status>no program yet</div>
    <div class="run-notice" data-notice hidden></div>
    <div class="run-columns">
      <section data-machine="t3"><h3>Target machine <span class="marker-key t3"></span></h3><div class="run-body"></div></section>
      <section data-machine="icode"><h3>Icode machine <span class="marker-key icode"></span></h3><div class="run-body"></div></section>
    </div>
    <div class="run-shapes" hidden>${shapesHtml()}</div>`;
  const $ = sel => root.querySelector(sel);
  const status = $('[data-run-status]');
  const notice = $('[data-notice]');
  const toolbar = $('.run-toolbar');
  const editor = ctx.editor;

  const state = {
    generation: 0,
    program: null,       // {raw, places, load}
    machines: {},        // the states shown
    shown: null,         // the states shown before them
    running: false,
    busy: 0,             // controls sent and not yet answered
    compiled: false,     // the latest compile wrote the files (else the program is hidden)
    link: readLink(location.hash),
    breakpoints: [],
    furthest: { t3: 0, icode: 0 },  // the ticks run so far since the start
    verdict: null,
    moved: false,        // a control has moved the machines since the program loaded
  };
  const exp = (window.explorer = window.explorer || {});
  const worker = startRunWorker(message => received(message));
  if (!worker) {
    status.textContent = 'the machines module is missing from this build';
    exp.runToEnd = () => Promise.reject(new Error('the machines module is missing from this build'));
    exp.where = () => Promise.reject(new Error('the machines module is missing from this build'));
    return;
  }

  const link = new LinkWriter();
  editor.dispatch({
    effects: StateEffect.appendConfig.of([breakpoints(), breakpointListener.of(() => breakpointsChanged())]),
  });

  // A breakpoint from a row of the listing or the assembly: its source line.
  const rowLine = (view, n) => (state.program && state.compiled ? rowSourceLine(state.program, view, n) : 0);
  const viewCursor = bindViewBreakpoints((view, n) => toggleBreakpoint(editor, rowLine(view, n)));

  // The time line: the steps run so far, of the first machine chosen.
  const timeline = bindTimeline(root.querySelector('[data-timeline]'), {
    where: () => {
      const kinds = selectedMachines(toolbar).filter(k => state.machines[k]);
      if (!state.program || !state.compiled || !kinds.length) return null;
      return { kinds, ticks: kinds.map(k => state.machines[k].ticks), furthest: kinds.map(k => state.furthest[k]) };
    },
    seek: (kinds, ticks) => sendControl('seek', kinds, Object.fromEntries(kinds.map((k, i) => [k, ticks[i]]))),
  });
  toolbar.querySelector('[data-machines]').addEventListener('change', () => timeline.show());

  function cursorLine() {
    return editor.state.doc.lineAt(editor.state.selection.main.head).number;
  }

  function breakpointsChanged() {
    const lines = breakpointLines(editor.state);
    if (lines.join(',') === state.breakpoints.join(',')) return;
    state.breakpoints = lines;
    worker.post({ type: 'breakpoints', lines });
    markBreakpointRows();
    updateLink();
  }

  function markBreakpointRows() {
    const rows = state.program?.places ? viewBreakpointRows(state.program, state.breakpoints) : { lst: [], t3: [] };
    mark('markListing', 'run-bp', rows.lst);
    mark('markAssembly', 'run-bp', rows.t3);
  }

  // A stop is said once, with where the machines stand: when the last
  // control under way has ended (a pause ends the run it stops).
  function countStop(said) {
    root.dataset.stops = String(Number(root.dataset.stops || 0) + 1);
    if (said && state.program && state.compiled) announce(status.textContent);
  }

  // One control on the machines chosen; `arg` is a seek's ticks (a number,
  // or {t3, icode}).
  async function control(op, arg) {
    if (!state.program || !state.compiled) return;
    if (op === 'toggle') {
      const row = viewCursor();
      toggleBreakpoint(editor, row ? rowLine(row.view, row.n) : cursorLine());
      return;
    }
    if (op === 'reset') state.furthest = { t3: 0, icode: 0 };
    if (op === 'pause' || (op === 'run' && state.running)) {
      await worker.request({ type: 'pause' });
      countStop();
      return;
    }
    return sendControl(op, selectedMachines(toolbar), op === 'cursor' ? cursorLine() : arg);
  }

  // A control under way keeps the panel "running" until the worker answers.
  async function sendControl(op, machines, arg) {
    state.moved = true;
    state.busy += 1;
    state.running = true;
    root.dataset.running = 'true';
    const m = await worker.request({ type: 'control', op, machines, arg });
    state.busy -= 1;
    state.running = state.busy > 0;
    root.dataset.running = state.running ? 'true' : 'false';
    if (state.program && state.compiled) showStatus();
    if (!state.running) updateLink();
    countStop(!state.running);
    return m;
  }

  function updateLink() {
    const t3 = state.machines.t3?.ticks ?? 0;
    const icode = state.machines.icode?.ticks ?? 0;
    link.set({ steps: [t3, icode], breakpoints: state.breakpoints });
  }

  // ---- drawing ----

  function infoOf(kind) {
    const raw = state.program.raw;
    return { kind, places: state.program.places[kind], functions: raw.functions || [], globals: raw.globals || [] };
  }

  function draw() {
    for (const kind of ['t3', 'icode']) {
      const section = $(`section[data-machine="${kind}"] .run-body`);
      const now = state.machines[kind];
      if (!now) {
        section.innerHTML = '<p class="none">no program</p>';
        continue;
      }
      const open = section.querySelector('details.memory')?.open ?? false;
      section.innerHTML = machineHtml(now, state.shown?.[kind], infoOf(kind), open);
    }
    markPlaces();
    showStatus();
    timeline.show();
  }

  function showStatus() {
    const parts = ['t3', 'icode'].filter(k => state.machines[k]).map(k => {
      const s = state.machines[k];
      return `${k === 't3' ? 'target' : 'icode'}: step ${s.steps}${s.status >= 0 ? (s.status === 0 ? ', stopped' : `, error ${s.status}`) : ''}`;
    });
    // Driven together, the machines may part where their translations
    // differ: the session then follows one of them.
    const apart = !state.running && parts.length === 2 && selectedMachines(toolbar).length === 2 &&
      state.following && state.following !== 'both'
      ? ` — not in step: following the ${state.following === 't3' ? 'target' : 'icode machine'}` : '';
    status.textContent = (state.running ? 'running — ' : '') + parts.join('; ') + apart;
  }

  // Sets a marker through ctx only when its lines change (each mark
  // repaints its view), and brings a machine's place into sight once a
  // control has moved it: the places of a program just loaded are marked
  // where the reader's views stand, which the worker's first answer,
  // coming when it comes, must not scroll away.
  const marked = new Map();
  function mark(how, cls, lines) {
    const key = `${how}:${cls}`;
    const text = lines.join(',');
    if (marked.get(key) === text) return;
    marked.set(key, text);
    ctx[how](cls, lines, state.moved && (cls === 'run-t3' || cls === 'run-icode') && lines.length > 0);
  }

  function markPlaces() {
    const t3 = state.machines.t3, icode = state.machines.icode;
    const places = state.program.places;
    mark('markSource', 'run-t3', t3 && t3.line ? [t3.line] : []);
    mark('markSource', 'run-icode', icode && icode.line ? [icode.line] : []);
    const errors = [t3, icode].filter(s => s && s.status > 0 && s.line).map(s => s.line);
    mark('markSource', 'run-error', errors);
    mark('markAssembly', 'run-t3', t3 && places.t3?.fileLines[t3.pc] ? [places.t3.fileLines[t3.pc]] : []);
    const lst = state.program.raw.lstPositions || [];
    const lines = [];
    if (icode) lst.forEach((p, i) => { if (p === icode.pc && p > 0) lines.push(i + 1); });
    mark('markListing', 'run-icode', lines);
  }

  function verdictShown(results) {
    const raw = state.program.raw;
    exp.verdict = showVerdict(notice, $('.run-shapes'), raw.source || editor.state.doc.toString(), raw, results);
  }

  // ---- messages from the worker ----

  function received(m) {
    switch (m.type) {
    case 'loaded':
      if (m.generation !== state.generation) return;
      state.program.places = m.places;
      state.program.load = m.load;
      markBreakpointRows();
      break;
    case 'state':
      state.shown = state.machines;
      state.machines = m.machines;
      for (const kind of ['t3', 'icode']) {
        if (m.machines[kind]) state.furthest[kind] = Math.max(state.furthest[kind], m.machines[kind].ticks);
      }
      state.following = m.following;
      if (state.program?.places && state.compiled) draw();
      break;
    case 'verdict':
      if (m.generation === state.generation) {
        state.verdict = m.results;
        if (state.compiled) verdictShown(m.results);
      }
      break;
    default: break;
    }
  }

  // ---- compiles ----

  // A compile that gives the same files, names and line tables as the
  // program loaded (a change in a comment, the same source compiled again)
  // keeps the machines where they are.
  function sameProgram(a, b) {
    const same = (x, y) => x === y || (Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((v, i) => v === y[i]));
    return a && b && ['t3', 'out', 't3Name', 'outName', 'lineOfPosition', 't3Positions', 'lstPositions']
      .every(k => same(a[k], b[k]));
  }

  // The worker keeps the last program that compiled; a compile that fails
  // only hides it, so that the same program compiled again (a half-typed
  // comment finished) finds the machines where they were.
  function loadProgram(raw) {
    if (!raw || (raw.t3 === null && raw.out === null)) {
      state.compiled = false;
      notice.hidden = true;
      exp.verdict = null;
      status.textContent = 'the program did not compile: nothing to run';
      for (const kind of ['t3', 'icode']) $(`section[data-machine="${kind}"] .run-body`).innerHTML = '';
      for (const cls of ['run-t3', 'run-icode', 'run-error']) mark('markSource', cls, []);
      mark('markAssembly', 'run-t3', []);
      mark('markListing', 'run-icode', []);
      mark('markAssembly', 'run-bp', []);
      mark('markListing', 'run-bp', []);
      timeline.show();
      return;
    }
    state.compiled = true;
    if (state.program && sameProgram(state.program.raw, raw)) {
      state.program.raw = raw;
      if (state.program.places) draw();
      if (state.verdict) verdictShown(state.verdict);
      return;
    }
    state.generation += 1;
    state.moved = false;
    state.machines = {};
    state.shown = null;
    state.verdict = null;
    exp.verdict = null;
    state.furthest = { t3: 0, icode: 0 };
    notice.hidden = true;
    state.program = { raw, places: null };
    worker.post({
      type: 'load',
      generation: state.generation,
      breakpoints: state.breakpoints,
      data: {
        t3: raw.t3, out: raw.out, t3Name: raw.t3Name, outName: raw.outName,
        lineOfPosition: raw.lineOfPosition, t3Positions: raw.t3Positions,
        functions: raw.functions, globals: raw.globals,
      },
    });
  }

  async function openLink() {
    const link = state.link;
    state.link = null;
    if (!link) return;
    setBreakpoints(editor, link.breakpoints);
    breakpointsChanged();
    if (link.steps) await sendControl('seek', ['t3', 'icode'], { t3: link.steps[0], icode: link.steps[1] });
  }

  ctx.onCompile(raw => {
    loadProgram(raw);
    if (state.link && state.compiled) openLink();
  });
  const first = ctx.latest();
  if (first) {
    loadProgram(first);
    if (state.compiled) openLink();
  }

  // ---- controls and keys ----

  // Opening a machine's memory draws its words.
  root.addEventListener('toggle', event => {
    if (event.target.matches('details.memory') && event.target.open && state.program?.places) {
      const kind = event.target.closest('section[data-machine]').dataset.machine;
      const now = state.machines[kind];
      if (now) event.target.closest('.run-body').innerHTML = machineHtml(now, state.shown?.[kind], infoOf(kind), true);
    }
  }, true);

  mountController(toolbar, op => control(op));


  // Runs both machines from the start to their end apart from the view,
  // with a step limit (0: none). A new program or a later call cancels it:
  // its promise is then rejected.
  exp.runToEnd = async steps => {
    if (!state.program || !state.compiled) throw new Error('no program: the last compile wrote no .t3 and no .out');
    const limit = steps === undefined ? DEFAULT_LIMIT : steps;
    if (!Number.isSafeInteger(limit) || limit < 0) throw new TypeError('runToEnd(steps): steps is a whole number, 0 for no limit');
    const m = await worker.request({ type: 'runToEnd', limit });
    if (m.error) throw new Error(m.error);
    const pick = r => ({ output: r.output, status: r.status, steps: r.steps });
    return { t3: pick(m.results.t3), icode: pick(m.results.icode) };
  };
  // Where both machines of the view stand: {t3, icode} of {step, line,
  // depth, status}.
  exp.where = async () => {
    if (!state.program || !state.compiled) throw new Error('no program: the last compile wrote no .t3 and no .out');
    const { where } = await worker.request({ type: 'where' });
    return { t3: where.t3, icode: where.icode };
  };
  exp.run = {
    control,
    get machines() { return state.machines; },
    get verdict() { return state.verdict; },
    measure: () => worker.request({ type: 'measure' }),
    // runToEnd apart from the view on the machines named, with the
    // worker's time for it: {ms, results}.
    runToEnd: (limit, machines) => worker.request({ type: 'runToEnd', limit, machines }),
    // `count` controls of one instruction each on one machine, timed in
    // the worker: {ms}.
    timeSteps: (machine, count) => worker.request({ type: 'timeSteps', machine, count }),
  };
}
