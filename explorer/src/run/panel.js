// The run panel: the program of the editor on both machines, side by side,
// stepped forwards and backwards.
//
// The machines run in a worker (worker.js) started from the text of the
// machines module and of the worker function, so that the page never waits
// for them and a run can always be paused. After every compile that wrote
// files other than those loaded, the panel loads the .t3 text and the .out
// bytes into it; the worker then also runs both to the end to compare what
// they print. Every
// control goes to the worker as one message, and every stop comes back as
// the state of both machines, which the panel draws (state_view.js) and
// marks in the editor, the listing and the assembly.
//
// ctx: container, editor (CodeMirror EditorView), latest(), onCompile(fn),
// markSource / markListing / markAssembly(cls, lines, scroll): see main.js.
import { EditorView, gutter, GutterMarker } from '@codemirror/view';
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { workerMain } from './worker.js';
import { machineHtml } from './state_view.js';
import { firstDifference, shapes, shapesOf } from './shapes.js';
import { panelCss } from './style.js';
import { escapeHtml } from '../html.js';
import { limits, memoryMap } from '../generated/facts.js';

const DEFAULT_LIMIT = limits.stepLimit;

// The controls: operation, label, key, a second key for browsers that keep
// a function key for themselves (F11 is full screen), what it does.
const controls = [
  { op: 'reset', label: '⟲', key: 'F2', alt: 'Alt+Z', title: 'reset both machines to the start' },
  { op: 'backRun', label: '◀◀', key: 'Shift+F5', alt: 'Alt+Shift+R', title: 'run back to the previous breakpoint' },
  { op: 'backOut', label: '⤒', key: 'Shift+F11', alt: 'Alt+Shift+U', title: 'back out of the call' },
  { op: 'backOver', label: '↶', key: 'Shift+F10', alt: 'Alt+Shift+O', title: 'back one line, over calls' },
  { op: 'backLine', label: '⇡', key: 'Shift+F8', alt: 'Alt+Shift+L', title: 'back one source line' },
  { op: 'back', label: '‹', key: 'Shift+F7', alt: 'Alt+Shift+I', title: 'back one instruction' },
  { op: 'step', label: '›', key: 'F7', alt: 'Alt+I', title: 'step one instruction' },
  { op: 'line', label: '⇣', key: 'F8', alt: 'Alt+L', title: 'step to the next source line' },
  { op: 'over', label: '↷', key: 'F10', alt: 'Alt+O', title: 'step over a call' },
  { op: 'out', label: '⤓', key: 'F11', alt: 'Alt+U', title: 'step out of the function' },
  { op: 'cursor', label: '⇥', key: 'F4', alt: 'Alt+C', title: "run to the cursor's line" },
  { op: 'run', label: '▶', key: 'F5', alt: 'Alt+R', title: 'run (again to pause)' },
  { op: 'pause', label: '||', key: 'F6', alt: 'Alt+P', title: 'pause' },
  { op: 'toggle', label: '●', key: 'F9', alt: 'Alt+B', title: "breakpoint on the cursor's line" },
];

// ---- breakpoints in the editor's gutter -----------------------------------

const breakpointEffect = StateEffect.define({
  map: (value, mapping) => ({ pos: mapping.mapPos(value.pos), on: value.on }),
});

const breakpointMarker = new (class extends GutterMarker {
  toDOM() {
    const dot = document.createElement('span');
    dot.className = 'run-breakpoint';
    dot.textContent = '●';
    return dot;
  }
})();

const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(breakpointEffect)) continue;
      if (e.value.on) set = set.update({ add: [breakpointMarker.range(e.value.pos)] });
      else set = set.update({ filter: from => from !== e.value.pos });
    }
    return set;
  },
});

function breakpointLines(view) {
  const lines = new Set();
  const set = view.state.field(breakpointField, false);
  if (!set) return [];
  for (let it = set.iter(); it.value !== null; it.next()) lines.add(view.state.doc.lineAt(it.from).number);
  return [...lines].sort((a, b) => a - b);
}

function toggleBreakpoint(view, lineNumber) {
  if (lineNumber < 1 || lineNumber > view.state.doc.lines) return;
  const pos = view.state.doc.line(lineNumber).from;
  const on = !breakpointLines(view).includes(lineNumber);
  view.dispatch({ effects: breakpointEffect.of({ pos, on }) });
}

// ---- the fragment: #code=...&step=N(,M)&bp=3,7 ------------------------------

function fragmentFields(hash) {
  return hash.replace(/^#/, '').split('&').filter(Boolean);
}

export function readLink(hash) {
  const fields = fragmentFields(hash);
  const get = key => fields.find(f => f.startsWith(key + '='))?.slice(key.length + 1);
  const step = get('step');
  const bp = get('bp');
  const steps = step && /^\d+(,\d+)?$/.test(step) ? step.split(',').map(Number) : null;
  return {
    steps: steps ? [steps[0], steps[1] ?? steps[0]] : null,
    breakpoints: bp && /^\d+(,\d+)*$/.test(bp) ? bp.split(',').map(Number) : [],
  };
}

export function writeLink(hash, steps, breakpoints) {
  const rest = fragmentFields(hash).filter(f => !f.startsWith('step=') && !f.startsWith('bp='));
  if (steps && (steps[0] > 0 || steps[1] > 0)) rest.push(`step=${steps[0] === steps[1] ? steps[0] : steps.join(',')}`);
  if (breakpoints.length) rest.push(`bp=${breakpoints.join(',')}`);
  return '#' + rest.join('&');
}

// ---- the worker -------------------------------------------------------------

// The facts the worker needs, handed to it in its text.
const workerFacts = { stepLimit: limits.stepLimit, memoryWords: memoryMap.words };

function startWorker() {
  const factory = globalThis.createMachinesModule;
  if (typeof factory !== 'function') return null;
  const text = `var _scriptDir;\nvar createMachinesModule = (${factory.toString()});\n` +
    `(${workerMain.toString()})(self, createMachinesModule, ${JSON.stringify(workerFacts)});\n`;
  return new Worker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
}

const visible = text => text.replace(/\r\n/g, '↵').replace(/\r/g, '␍').replace(/\n/g, '␊');

// ---- the panel ----------------------------------------------------------------

export function mountRunPanel(ctx) {
  const root = ctx.container;
  const style = document.createElement('style');
  style.textContent = panelCss;
  document.head.append(style);
  root.classList.add('run-panel');
  root.innerHTML = `
    <h2>Run</h2>
    <div class="run-toolbar" role="toolbar" aria-label="run controls">
      <label>Machines <select data-machines>
        <option value="both">both</option><option value="t3">target (.t3)</option><option value="icode">icode (.out)</option>
      </select></label>
      ${controls.map(c => `<button type="button" data-op="${c.op}" title="${escapeHtml(`${c.title} (${c.key} or ${c.alt})`)}" aria-label="${escapeHtml(c.title)}">${c.label}</button>`).join('')}
    </div>
    <div class="run-status" data-run-status>no program yet</div>
    <div class="run-notice" data-notice hidden></div>
    <div class="run-columns">
      <section data-machine="t3"><h3>Target machine <span class="marker-key t3"></span></h3><div class="run-body"></div></section>
      <section data-machine="icode"><h3>Icode machine <span class="marker-key icode"></span></h3><div class="run-body"></div></section>
    </div>
    <div class="run-shapes" hidden>${Object.entries(shapes).map(([key, s]) =>
      `<details id="run-shape-${key}" data-shape-text="${key}"><summary>${escapeHtml(s.title)}</summary><p>${escapeHtml(s.text)}</p></details>`).join('')}</div>`;
  const $ = sel => root.querySelector(sel);
  const status = $('[data-run-status]');
  const notice = $('[data-notice]');

  const editor = ctx.editor;
  editor.dispatch({
    effects: StateEffect.appendConfig.of([
      breakpointField,
      gutter({
        class: 'run-breakpoint-gutter',
        markers: v => v.state.field(breakpointField),
        initialSpacer: () => breakpointMarker,
        domEventHandlers: {
          mousedown(view, line) {
            toggleBreakpoint(view, view.state.doc.lineAt(line.from).number);
            return true;
          },
        },
      }),
      EditorView.updateListener.of(update => {
        if (update.transactions.some(tr => tr.effects.some(e => e.is(breakpointEffect))) || update.docChanged) {
          breakpointsChanged();
        }
      }),
    ]),
  });

  const worker = startWorker();
  const state = {
    generation: 0,
    program: null,       // {raw, places, load}
    machines: {},        // the states shown
    running: false,
    busy: 0,             // controls sent and not yet answered
    compiled: false,     // the latest compile wrote the files (else the program is hidden)
    pending: new Map(),  // id -> resolve
    nextId: 1,
    link: readLink(location.hash),
    breakpoints: [],
    verdict: null,
  };
  const exp = (window.explorer = window.explorer || {});

  if (!worker) {
    status.textContent = 'the machines module is missing from this build';
    exp.runToEnd = () => Promise.reject(new Error('the machines module is missing from this build'));
    return;
  }

  function send(message) {
    const id = state.nextId++;
    worker.postMessage({ ...message, id });
    return new Promise(resolve => state.pending.set(id, resolve));
  }

  function selected() {
    const v = $('[data-machines]').value;
    return v === 'both' ? ['t3', 'icode'] : [v];
  }

  function cursorLine() {
    return editor.state.doc.lineAt(editor.state.selection.main.head).number;
  }

  function breakpointsChanged() {
    const lines = breakpointLines(editor);
    if (lines.join(',') === state.breakpoints.join(',')) return;
    state.breakpoints = lines;
    worker.postMessage({ type: 'breakpoints', lines });
    updateLink();
  }

  // One control on the machines chosen; `arg` is a seek's step count (a
  // number, or {t3, icode}).
  async function control(op, arg) {
    if (!state.program || !state.compiled) return;
    if (op === 'toggle') {
      toggleBreakpoint(editor, cursorLine());
      return;
    }
    if (op === 'pause' || (op === 'run' && state.running)) {
      await send({ type: 'pause' });
      root.dataset.stops = String(Number(root.dataset.stops || 0) + 1);
      return;
    }
    return sendControl(op, selected(), op === 'cursor' ? cursorLine() : arg);
  }

  // A control under way keeps the panel "running" until the worker answers.
  async function sendControl(op, machines, arg) {
    state.busy += 1;
    state.running = true;
    root.dataset.running = 'true';
    const m = await send({ type: 'control', op, machines, arg });
    state.busy -= 1;
    state.running = state.busy > 0;
    root.dataset.running = state.running ? 'true' : 'false';
    if (state.program && state.compiled) showStatus();
    if (!state.running) updateLink();
    root.dataset.stops = String(Number(root.dataset.stops || 0) + 1);
    return m;
  }

  function updateLink() {
    const t3 = state.machines.t3?.ticks ?? 0;
    const icode = state.machines.icode?.ticks ?? 0;
    const hash = writeLink(location.hash, [t3, icode], state.breakpoints);
    if (hash !== location.hash) history.replaceState(null, '', hash || '#');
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
  }

  function showStatus() {
    const parts = ['t3', 'icode'].filter(k => state.machines[k]).map(k => {
      const s = state.machines[k];
      return `${k === 't3' ? 'target' : 'icode'}: step ${s.ticks}${s.status >= 0 ? (s.status === 0 ? ', stopped' : `, error ${s.status}`) : ''}`;
    });
    status.textContent = (state.running ? 'running — ' : '') + parts.join('; ');
  }

  // Sets a marker through ctx only when its lines change (each mark
  // repaints its view), and brings a machine's place into sight.
  const marked = new Map();
  function mark(how, cls, lines) {
    const key = `${how}:${cls}`;
    const text = lines.join(',');
    if (marked.get(key) === text) return;
    marked.set(key, text);
    ctx[how](cls, lines, cls !== 'run-error' && lines.length > 0);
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

  function showVerdict(results) {
    state.verdict = results;
    const raw = state.program.raw;
    const diff = firstDifference(results.t3.output, results.icode.output);
    const sameStatus = results.t3.status === results.icode.status;
    notice.hidden = false;
    $('.run-shapes').hidden = true;
    if (!diff) {
      notice.className = 'run-notice agree';
      notice.innerHTML = `Both machines print the same (${results.t3.output.length} bytes)` +
        (sameStatus ? ` and end with status ${results.t3.status}.` : `; the target ends with status ${results.t3.status}, the icode machine with ${results.icode.status}.`);
      return;
    }
    const found = shapesOf(raw.source || editor.state.doc.toString(), raw, results);
    notice.className = 'run-notice disagree';
    notice.innerHTML = `<b>The machines disagree:</b> their outputs differ from byte ${diff.at}.` +
      `<div class="diff"><div>target: <code data-diff="t3">${escapeHtml(visible(diff.t3))}</code></div>` +
      `<div>icode: <code data-diff="icode">${escapeHtml(visible(diff.icode))}</code></div></div>` +
      (found.length
        ? `<div>This program has ${found.length > 1 ? 'shapes' : 'a shape'} where the generated code differs on purpose: ` +
          found.map(k => `<a href="#run-shape-${k}" data-shape="${k}">${escapeHtml(shapes[k].title)}</a>`).join(', ') + '.</div>'
        : '<div>None of the known shapes of the generated code explains it.</div>');
    for (const a of notice.querySelectorAll('a[data-shape]')) {
      a.addEventListener('click', event => {
        event.preventDefault();
        $('.run-shapes').hidden = false;
        const details = $(`#run-shape-${a.dataset.shape}`);
        details.open = true;
        details.scrollIntoView({ block: 'nearest' });
      });
    }
  }

  // ---- messages from the worker ----

  worker.onmessage = event => {
    const m = event.data;
    switch (m.type) {
    case 'loaded':
      if (m.generation !== state.generation) return;
      state.program.places = m.places;
      state.program.load = m.load;
      break;
    case 'state':
      state.shown = state.machines;
      state.machines = m.machines;
      if (state.program?.places && state.compiled) draw();
      break;
    case 'verdict':
      if (m.generation === state.generation) {
        state.verdict = m.results;
        if (state.compiled) showVerdict(m.results);
      }
      break;
    case 'done':
    case 'ran':
    case 'measured': {
      const resolve = state.pending.get(m.id);
      state.pending.delete(m.id);
      if (resolve) resolve(m);
      break;
    }
    default: break;
    }
  };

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
      status.textContent = 'the program did not compile: nothing to run';
      for (const kind of ['t3', 'icode']) $(`section[data-machine="${kind}"] .run-body`).innerHTML = '';
      for (const cls of ['run-t3', 'run-icode', 'run-error']) mark('markSource', cls, []);
      mark('markAssembly', 'run-t3', []);
      mark('markListing', 'run-icode', []);
      return;
    }
    state.compiled = true;
    if (state.program && sameProgram(state.program.raw, raw)) {
      state.program.raw = raw;
      if (state.program.places) draw();
      if (state.verdict) showVerdict(state.verdict);
      return;
    }
    state.generation += 1;
    state.machines = {};
    state.shown = null;
    state.verdict = null;
    notice.hidden = true;
    state.program = { raw, places: null };
    worker.postMessage({
      type: 'load',
      generation: state.generation,
      breakpoints: state.breakpoints,
      data: {
        t3: raw.t3, out: raw.out, t3Name: raw.t3Name, outName: raw.outName,
        lineOfPosition: raw.lineOfPosition, t3Positions: raw.t3Positions,
      },
    });
  }

  async function openLink() {
    const link = state.link;
    state.link = null;
    if (!link) return;
    for (const line of link.breakpoints) toggleBreakpoint(editor, line);
    breakpointsChanged();
    if (link.steps) {
      await sendControl('seek', ['t3', 'icode'], { t3: link.steps[0], icode: link.steps[1] });
    }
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

  root.querySelector('.run-toolbar').addEventListener('click', event => {
    const button = event.target.closest('button[data-op]');
    if (button) control(button.dataset.op);
  });
  document.addEventListener('keydown', event => {
    if (event.ctrlKey || event.metaKey) return;
    const shift = event.shiftKey ? 'Shift+' : '';
    const letter = /^Key[A-Z]$/.test(event.code) ? event.code.slice(3) : null;
    const c = event.altKey
      ? controls.find(k => letter && k.alt === `Alt+${shift}${letter}`)
      : controls.find(k => k.key === shift + event.key);
    if (!c) return;
    event.preventDefault();
    control(c.op);
  }, true);

  exp.runToEnd = async steps => {
    if (!state.program || !state.compiled) throw new Error('no program: the last compile wrote no .t3 and no .out');
    const limit = steps === undefined ? DEFAULT_LIMIT : steps;
    if (!Number.isSafeInteger(limit) || limit < 0) throw new TypeError('runToEnd(steps): steps is a whole number, 0 for no limit');
    const m = await send({ type: 'runToEnd', limit });
    if (m.error) throw new Error(m.error);
    const pick = r => ({ output: r.output, status: r.status, steps: r.steps });
    return { t3: pick(m.results.t3), icode: pick(m.results.icode) };
  };
  exp.run = {
    control,
    get machines() { return state.machines; },
    get verdict() { return state.verdict; },
    measure: () => send({ type: 'measure' }),
  };
}
