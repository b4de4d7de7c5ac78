// The compile view: the compiler at work, step by step and back, in a pane
// of its own, and the syntax tree in another. After each compile, while
// either pane is shown, the page asks the compiler for the trace of the
// same source and draws the step chosen; the controls move along its time
// line (timeline.js). The tree (tree.js, tree_view.js) marks its node's
// text in the editor, its code in the listing and assembly (through the
// page's highlight), and its span on the time line.
//
// ctx: compilePane, treePane (sections), editor, trace(source, name, t3)
// (t3: the latest compile's assembly text, which the trace may share),
// latest(), onCompile(fn), highlightCode(positions) (the listing and
// assembly lines of these code positions marked; [] clears).
import { EditorView } from '@codemirror/view';
import { StateEffect } from '@codemirror/state';
import { Timeline } from './timeline.js';
import { buildTree, nodeAt } from './tree.js';
import { stateHtml, stepSummary } from './draw.js';
import { TreeView } from './tree_view.js';
import { installMarks, markRange, markRanges } from './editor_marks.js';
import { compileViewCss } from './style.js';
import { escapeHtml } from '../html.js';

// The moves: the time line's name, the word on the button, its key (with
// Shift for the way back), what it does.
export const moves = [
  { move: 'step', word: 'Step', key: 'ArrowRight', backKey: 'ArrowLeft', keyName: '→', backName: '←', title: 'one event' },
  { move: 'token', word: 'Token', key: 't', title: 'to the next token the lexer reads' },
  { move: 'statement', word: 'Statement', key: 's', title: 'to the next statement (or, in the code generator, source line)' },
  { move: 'emit', word: 'Instruction', key: 'i', title: 'to the next instruction emitted or translated' },
  { move: 'into', word: 'Into rule', key: 'd', title: 'into the next grammar rule' },
  { move: 'out', word: 'Out of rule', key: 'u', title: 'out of the grammar rule running' },
  { move: 'cursor', word: 'To cursor', key: 'c', title: "to where the lexer reaches the editor's cursor" },
];

const keyName = m => m.keyName || m.key.toUpperCase();
const backName = m => m.backName || `Shift+${m.key.toUpperCase()}`;

export function mountCompileView(ctx) {
  const style = document.createElement('style');
  style.textContent = compileViewCss;
  document.head.append(style);

  const pane = ctx.compilePane;
  pane.classList.add('compile-view');
  pane.tabIndex = -1;
  pane.innerHTML = `
    <h2>Compile, step by step</h2>
    <div class="cv-controls" role="toolbar" aria-label="compile steps">
      <div class="cv-row">
        <button type="button" data-move="start" data-back title="to the start (Home)" aria-label="to the start (Home)">|◀ Start <kbd>Home</kbd></button>
        ${moves.map(m => `<span class="cv-pair">
          <button type="button" data-move="${m.move}" data-back aria-label="back: ${escapeHtml(m.word)} (${escapeHtml(backName(m))})" title="back ${escapeHtml(m.title)} (${escapeHtml(backName(m))})">◀ <kbd>${escapeHtml(backName(m))}</kbd></button>
          <span class="cv-word">${escapeHtml(m.word)}</span>
          <button type="button" data-move="${m.move}" aria-label="forward: ${escapeHtml(m.word)} (${escapeHtml(keyName(m))})" title="${escapeHtml(m.title)} (${escapeHtml(keyName(m))})"><kbd>${escapeHtml(keyName(m))}</kbd> ▶</button>
        </span>`).join('')}
        <button type="button" data-move="end" title="to the end (End)" aria-label="to the end (End)">End ▶| <kbd>End</kbd></button>
      </div>
      <div class="cv-slider">
        <input type="range" min="0" max="0" value="0" step="1" aria-label="step of the compile" data-slider>
        <div class="cv-band" data-band hidden></div>
      </div>
      <p class="cv-status" data-status aria-live="polite">no compile yet</p>
      <p class="cv-summary" data-summary></p>
    </div>
    <div class="cv-body" data-body></div>`;
  const $ = sel => pane.querySelector(sel);
  const slider = $('[data-slider]');
  const band = $('[data-band]');
  const body = $('[data-body]');
  const status = $('[data-status]');
  const summary = $('[data-summary]');

  const editor = ctx.editor;
  installMarks(editor);

  const state = { source: null, name: null, timeline: null, tree: null, step: 0, node: null, failed: null };
  const shown = () => !pane.hidden || !ctx.treePane.hidden;

  const treeView = new TreeView(ctx.treePane, {
    select: (node, how) => selectNode(node, how),
  });

  // ---- the trace of the latest compile ----

  function load() {
    const latest = ctx.latest();
    if (!latest || !shown()) return;
    if (latest.source === state.source && latest.name === state.name) return;
    state.source = latest.source;
    state.name = latest.name;
    let trace = null;
    state.failed = null;
    try {
      trace = ctx.trace(latest.source, latest.name, latest.t3);
      if (typeof trace === 'string') trace = JSON.parse(trace);
    } catch (error) {
      state.failed = String(error.message || error);
    }
    if (!trace || !trace.events || typeof trace.events.at !== 'function') {
      state.timeline = null;
      state.tree = null;
      if (!state.failed) state.failed = 'this build of the compiler gives no trace';
    } else {
      state.timeline = new Timeline(trace);
      state.tree = buildTree(trace.events);
    }
    state.node = null;
    slider.max = String(state.timeline ? state.timeline.length : 0);
    treeView.show(state.tree, state.source);
    // A new compile starts at its first step; the same length of time line
    // keeps its place (typing a character).
    go(Math.min(state.step, state.timeline ? state.timeline.length : 0));
    pane.dataset.loads = String(Number(pane.dataset.loads || 0) + 1);
  }

  // ---- drawing ----

  function go(k) {
    const tl = state.timeline;
    if (!tl) {
      state.step = 0;
      body.innerHTML = `<p class="cv-none">${escapeHtml(state.failed || 'no compile yet')}</p>`;
      status.textContent = 'no steps';
      summary.textContent = '';
      for (const b of pane.querySelectorAll('button[data-move]')) b.disabled = true;
      markPlace(null, null, false);
      return;
    }
    k = Math.max(0, Math.min(tl.length, k));
    state.step = k;
    const s = tl.at(k);
    const marked = new Set(state.node && state.node.positions ? state.node.positions : []);
    body.innerHTML = stateHtml(tl, s, state.source, marked);
    slider.value = String(k);
    const phase = s.error ? 'stopped by a message' : s.pass !== null ? 'code generator' : 'parser';
    status.textContent = `Step ${k} of ${tl.length} · ${phase}`;
    summary.textContent = stepSummary(tl, s);
    for (const b of pane.querySelectorAll('button[data-move]')) {
      const back = b.hasAttribute('data-back');
      b.disabled = back ? k === 0 : k === tl.length;
    }
    const place = tl.place(s);
    const parsing = s.pass === null && s.tokens > 0;
    markPlace(parsing && place.consumed > 0 ? { from: 0, to: place.consumed } : null,
      parsing ? { from: place.from, to: Math.max(place.to, place.from) } : null, parsing && !editor.hasFocus);
    pane.dataset.step = String(k);
  }

  // The parser's place in the editor (the text consumed, the token, and
  // the token brought into sight) follows the steps once a frame: a key
  // held down or the slider dragged goes through many steps a frame.
  let pending = null;
  let frame = 0;
  function markPlace(consumed, token, scroll) {
    pending = { consumed, token, scroll };
    if (!frame) frame = requestAnimationFrame(flush);
  }

  function flush() {
    cancelAnimationFrame(frame);
    frame = 0;
    if (!pending) return;
    const { consumed, token, scroll } = pending;
    pending = null;
    markRanges(editor, [{ cls: 'cv-mark-consumed', range: consumed }, { cls: 'cv-mark-token', range: token }],
      scroll && token ? token.from : null);
  }

  function move(what, back) {
    const tl = state.timeline;
    if (!tl) return;
    const offset = editor.state.selection.main.head;
    go(tl.move(state.step, what, back, offset));
  }

  // ---- the tree's node ----

  function selectNode(node, how) {
    state.node = node;
    const tl = state.timeline;
    if (!node || !tl) {
      band.hidden = true;
      markRange(editor, 'cv-mark-node', null);
      ctx.highlightCode([]);
      go(state.step);
      return;
    }
    markRange(editor, 'cv-mark-node', node.from >= 0 ? { from: node.from, to: node.to } : null, how !== 'editor');
    ctx.highlightCode(node.positions ? [...new Set(node.positions)] : []);
    // Its span on the time line: from its enter to its leave (a token: its read).
    const from = node.token ? node.event : node.enter;
    const to = node.token ? node.event + 1 : (node.leave >= 0 ? node.leave + 1 : tl.length);
    band.hidden = tl.length === 0;
    band.style.left = `${(from / Math.max(1, tl.length)) * 100}%`;
    band.style.width = `${Math.max(0.5, ((to - from) / Math.max(1, tl.length)) * 100)}%`;
    band.title = `steps ${from + 1} to ${to}`;
    band.dataset.from = String(from + 1);
    band.dataset.to = String(to);
    // Choosing a node (a click or Enter) goes to its first step.
    if (how === 'activate') go(from + 1);
    else go(state.step);
  }

  // ---- events ----

  pane.querySelector('.cv-controls').addEventListener('click', event => {
    const b = event.target.closest('button[data-move]');
    if (b && !b.disabled) move(b.dataset.move, b.hasAttribute('data-back'));
  });
  slider.addEventListener('input', () => go(Number(slider.value)));
  pane.addEventListener('keydown', event => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target === slider && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) return;
    let what = null, back = event.shiftKey;
    if (event.key === 'Home') { what = 'start'; back = true; }
    else if (event.key === 'End') what = 'end';
    else {
      const m = moves.find(x => x.key === event.key || x.key === event.key.toLowerCase() || x.backKey === event.key);
      if (!m) return;
      what = m.move;
      if (m.backKey) back = event.key === m.backKey;
    }
    event.preventDefault();
    move(what, back);
  });

  // The editor's cursor chooses the innermost node at it, while the tree
  // is shown.
  editor.dispatch({
    effects: StateEffect.appendConfig.of(EditorView.updateListener.of(update => {
      if (!update.selectionSet || update.docChanged || ctx.treePane.hidden || !state.tree) return;
      const node = nodeAt(state.tree, update.state.selection.main.head);
      treeView.select(node && node.parent ? node : null, 'editor');
    })),
  });

  ctx.onCompile(() => load());
  for (const section of [pane, ctx.treePane]) {
    new MutationObserver(() => {
      if (!shown()) return;
      load();
      treeView.refresh();
    }).observe(section, { attributes: true, attributeFilter: ['hidden'] });
  }
  load();
  go(0);

  const api = {
    get step() { return state.step; },
    get length() { return state.timeline ? state.timeline.length : 0; },
    go,
    // Step k of the latest compile, its trace read first when the view has
    // not read it yet (the view shown a moment ago).
    seek(k) {
      load();
      go(k);
    },
    move,
    // Marks the editor now with what waits for the next frame.
    flush,
    timeline: () => state.timeline,
    tree: () => state.tree,
  };
  window.explorer = window.explorer || {};
  window.explorer.compileView = api;
  return api;
}
