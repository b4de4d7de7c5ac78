// The explorer page: the editor on the left, the compiler's outputs beside
// it, recompiled (debounced) on every change. Each output line carries the
// code position it came from; through the compile's table of source lines
// per position, hovering or moving a cursor onto a line in any view marks
// its counterparts everywhere. The latest result is kept for tests and the
// run panel as window.explorer.result.
import { EditorView, basicSetup } from 'codemirror';
import { EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import examples from 'virtual:examples';
import { language } from './lang.js';
import { loadCompiler, publicResult, bytesOf, textOf, warmUp } from './compiler.js';
import { LineView, splitLines, listingHtml, assemblyHtml, objectHtml, colourClass } from './views.js';
import { escapeHtml } from './html.js';
import { assemblyProblems, startup } from './generated/facts.js';
import { objectLines } from './objfile.js';
import { explain, notes, problemWords } from './explain.js';
import { encodeFragment, decodeFragment } from './share.js';
import { mountRunPanel } from './run/panel.js';

const debounceMs = 10;
const startupEnd = startup.stopPosition;  // the last code position of the start-up code
const $ = id => document.getElementById(id);

// Line classes of the editor: a map from line number to class text,
// replaced as a whole.
const setLineClasses = StateEffect.define();
const lineClasses = StateField.define({
  create: () => Decoration.none,
  update(decorations, tr) {
    decorations = decorations.map(tr.changes);
    for (const e of tr.effects) if (e.is(setLineClasses)) decorations = e.value;
    return decorations;
  },
  provide: field => EditorView.decorations.from(field),
});

const highlightStyle = HighlightStyle.define([
  { tag: tags.keyword, class: 'tok-keyword' },
  { tag: tags.number, class: 'tok-number' },
  { tag: tags.string, class: 'tok-string' },
  { tag: tags.comment, class: 'tok-comment' },
  { tag: tags.function(tags.variableName), class: 'tok-function' },
  { tag: tags.variableName, class: 'tok-name' },
  { tag: tags.operator, class: 'tok-operator' },
]);

class Explorer {
  constructor(compiler) {
    this.compiler = compiler;
    this.raw = null;
    this.source = '';
    this.listeners = [];
    this.timer = 0;
    this.compiledAt = 0;
    this.pending = false;
    this.sourceMarks = new Map();  // class -> Set of source lines
    this.viewsByName = {};
    this.createEditor();
    this.createViews();
    this.bindControls();
  }

  createEditor() {
    this.editor = new EditorView({
      parent: $('editor'),
      state: EditorState.create({
        doc: '',
        extensions: [
          basicSetup, language, syntaxHighlighting(highlightStyle), lineClasses,
          // Only "\n" ends a line, so that a CR stays in the source as typed.
          EditorState.lineSeparator.of('\n'),
          EditorView.updateListener.of(update => this.editorUpdate(update)),
          EditorView.contentAttributes.of({ 'aria-label': 'Source' }),
        ],
      }),
    });
    this.editor.contentDOM.addEventListener('mousemove', event => {
      const pos = this.editor.posAtCoords({ x: event.clientX, y: event.clientY });
      if (pos !== null) this.fromSource(this.editor.state.doc.lineAt(pos).number);
    });
    this.editor.contentDOM.addEventListener('mouseleave', () => this.clearHighlight());
  }

  editorUpdate(update) {
    if (update.docChanged) {
      this.schedule();
    }
    if (update.selectionSet && !update.docChanged && update.view.hasFocus) {
      const line = update.state.doc.lineAt(update.state.selection.main.head).number;
      this.fromSource(line);
    }
  }

  createViews() {
    const onLine = (view, n, how) => {
      this.fromView(view, n);
      // The keyboard's cursor shows the reference of the line's opcode.
      if (how === 'cursor') this.showTip(view.row(n)?.querySelector('.op'));
    };
    for (const name of ['lst', 't3', 'obj', 'mix']) {
      this.viewsByName[name] = new LineView(name, $(`lines-${name}`), onLine);
    }
  }

  bindControls() {
    const menu = $('examples');
    for (const ex of examples) menu.add(new Option(ex.name, ex.name));
    menu.addEventListener('change', () => {
      const ex = examples.find(e => e.name === menu.value);
      if (ex) this.load(ex.source, ex.name);
    });
    $('open').addEventListener('change', event => this.openFile(event.target.files[0]));
    $('name').addEventListener('input', () => this.schedule());
    for (const box of document.querySelectorAll('[data-toggle]')) {
      box.addEventListener('change', () => {
        $(box.dataset.toggle).hidden = !box.checked;
        this.showInterleaved();
        for (const view of Object.values(this.viewsByName)) view.render(true);
      });
    }
    for (const [button, file] of [['save-out', 'out'], ['save-lst', 'lst'], ['save-t3', 't3']]) {
      $(button).addEventListener('click', () => this.download(file));
    }
    $('font-smaller').addEventListener('click', () => this.fontSize(-2));
    $('font-larger').addEventListener('click', () => this.fontSize(2));
    $('theme').addEventListener('click', () => {
      const dark = document.documentElement.dataset.theme !== 'dark';
      document.documentElement.dataset.theme = dark ? 'dark' : 'light';
      $('theme').setAttribute('aria-pressed', String(dark));
      $('theme').textContent = dark ? 'Light' : 'Dark';
    });
    document.addEventListener('mouseover', event => this.tip(event));
    document.addEventListener('focusin', event => this.tip(event));
    window.addEventListener('hashchange', () => this.fromFragment());
  }

  fontSize(step) {
    const root = document.documentElement;
    const now = parseFloat(getComputedStyle(root).getPropertyValue('--font-size')) || 14;
    const size = Math.max(8, Math.min(40, now + step));
    root.style.setProperty('--font-size', `${size}px`);
    for (const view of Object.values(this.viewsByName)) view.h = 0;
    this.editor.requestMeasure();
  }

  // Shows the reference line of an opcode under the mouse.
  tip(event) {
    if (event.type === 'focusin' && event.target.classList?.contains('lines')) return;
    this.showTip(event.target.closest?.('.op'));
  }

  showTip(op) {
    const tip = $('tip');
    if (!op) {
      tip.hidden = true;
      return;
    }
    tip.textContent = op.dataset.doc;
    tip.hidden = false;
    const box = op.getBoundingClientRect();
    tip.style.left = `${Math.max(0, Math.min(box.left, window.innerWidth - tip.offsetWidth - 8))}px`;
    tip.style.top = `${box.bottom + 4}px`;
  }

  async openFile(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    this.load(textOf(bytes), file.name);
    $('open').value = '';
  }

  load(source, name) {
    if (name) $('name').value = name;
    this.editor.dispatch({ changes: { from: 0, to: this.editor.state.doc.length, insert: source } });
    clearTimeout(this.timer);
    this.compileNow();
  }

  // A change after a quiet spell compiles at once (once the editor's own
  // update is done); changes that follow within the debounce time wait
  // until none has come for that long.
  schedule() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (performance.now() - this.compiledAt > debounceMs && !this.pending) {
      this.pending = true;
      queueMicrotask(() => {
        this.pending = false;
        this.compileNow();
      });
    } else {
      this.timer = setTimeout(() => this.compileNow(), debounceMs);
    }
  }

  fromFragment() {
    const code = decodeFragment(location.hash);
    if (code !== null && code !== this.editor.state.doc.toString()) this.load(code);
  }

  compileNow() {
    const source = byteString(this.editor.state.doc.toString());
    const name = byteString($('name').value || 'prog.c');
    const raw = this.tryCompile(source, name);
    if (raw === null) return;
    this.source = source;
    this.raw = raw;
    this.show(raw);
    window.explorer.result = publicResult(raw);
    window.explorer.compiles += 1;
    this.updateFragment(source);
    for (const listener of this.listeners) listener(this.latest());
    this.compiledAt = performance.now();
  }

  // Puts the source into the page's address. The browser refuses more
  // than a few hundred address changes in a few seconds, so while the
  // source changes quickly the address follows at most every 250 ms.
  updateFragment(source) {
    this.fragmentSource = source;
    if (this.fragmentTimer) return;
    const write = () => {
      history.replaceState(null, '', encodeFragment(location.hash, this.fragmentSource));
      this.fragmentWritten = performance.now();
    };
    const wait = 250 - (performance.now() - (this.fragmentWritten ?? -Infinity));
    if (wait <= 0) {
      write();
      return;
    }
    this.fragmentTimer = setTimeout(() => {
      this.fragmentTimer = 0;
      write();
    }, wait);
  }

  // The compile, or null when the browser's stack ran out: then it is
  // tried again a little later (by then the browser has optimised the
  // compiler's code, whose frames are smaller), and the page says so.
  tryCompile(source, name) {
    try {
      const raw = this.compiler.compile(source, name);
      this.retries = 0;
      return raw;
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      this.retries = (this.retries || 0) + 1;
      const giveUp = this.retries > 20;
      $('status').textContent = giveUp
        ? 'The browser ran out of stack: this program nests too deeply to compile in the page.'
        : 'The program nests deeply: compiling again…';
      $('status').className = 'failed';
      if (!giveUp) this.timer = setTimeout(() => this.compileNow(), 20 * this.retries);
      else this.retries = 0;
      return null;
    }
  }

  latest() {
    return this.raw && { ...this.raw, source: this.source, name: $('name').value || 'prog.c' };
  }

  show(raw) {
    // Marks of the last highlight name lines of the old outputs.
    for (const view of Object.values(this.viewsByName)) view.markers.delete('hl');
    this.sourceMarks.delete('cm-hl');
    this.highlightKey = null;
    this.highlighted = null;
    this.positionsOfLine = new Map();
    raw.lineOfPosition.forEach((line, p) => {
      if (line > 0 && p > startupEnd) {
        if (!this.positionsOfLine.has(line)) this.positionsOfLine.set(line, new Set());
        this.positionsOfLine.get(line).add(p);
      }
    });
    const lst = this.listingLines(raw);
    const t3 = this.assemblyLines(raw);
    this.viewsByName.lst.show(lst);
    this.viewsByName.t3.show(t3);
    this.viewsByName.obj.show(this.objectViewLines(raw));
    // The interleaved view is built when it is shown.
    this.mixLines = () => this.interleavedLines(lst, t3);
    this.showInterleaved();
    this.showMessages(raw);
    this.paintEditor();
    $('save-out').disabled = raw.out === null;
    $('save-lst').disabled = raw.lst === null;
    $('save-t3').disabled = raw.t3 === null;
  }

  // The source line of a code position; the start-up code (the call of
  // main and the Stop after it, positions 1 to 4) comes from no line.
  sourceOf(position) {
    return position > startupEnd ? this.raw.lineOfPosition[position] || 0 : 0;
  }

  listingLines(raw) {
    return splitLines(raw.lst || '').map((text, i) => {
      const position = raw.lstPositions[i] ?? -1;
      return { format: listingHtml, text, position, source: this.sourceOf(position) };
    });
  }

  assemblyLines(raw) {
    return splitLines(raw.t3 || '').map((text, i) => {
      const position = raw.t3Positions[i] ?? -1;
      const problem = assemblyProblems.some(p => text.startsWith(p));
      return { format: assemblyHtml, text, position, source: this.sourceOf(position), problem };
    });
  }

  objectViewLines(raw) {
    if (raw.out === null) return [];
    return objectLines(bytesOf(raw.out)).map(l => ({
      format: () => objectHtml(l.describe()),
      position: l.position, source: this.sourceOf(l.position),
    }));
  }

  showInterleaved() {
    if (!this.mixLines || $('view-mix').hidden) return;
    this.viewsByName.mix.show(this.mixLines());
    this.mixLines = null;
    if (this.highlighted) {
      this.highlightKey = null;
      this.highlight(new Set(this.highlighted.positions), new Set(this.highlighted.sources), null);
    }
  }

  // Each source line, then the listing and assembly lines of its code.
  interleavedLines(lst, t3) {
    const byLine = new Map();
    const add = (l, tag) => {
      const key = l.source;
      if (!byLine.has(key)) byLine.set(key, []);
      byLine.get(key).push({ ...l, tag, html: undefined });
    };
    for (const l of lst) if (l.position > 0) add(l, 'icode ');
    for (const l of t3) if (l.position > 0) add(l, 'asm   ');
    const lines = [];
    const sourceLines = splitLines(this.source);
    const startup = byLine.get(0) || [];
    if (startup.length) lines.push({ html: '<span class="tag">(start-up code)</span>', position: -1, source: 0 }, ...startup);
    sourceLines.forEach((text, i) => {
      const line = i + 1;
      lines.push({ kind: 'source', html: `<span class="tag">${String(line).padStart(4)}  </span>${escapeHtml(text)}`, position: -1, source: line });
      for (const l of byLine.get(line) || []) lines.push(l);
    });
    return lines;
  }

  showMessages(raw) {
    $('status').textContent = `status ${raw.status}`;
    $('status').className = raw.status === 0 ? 'ok' : 'failed';
    $('stdout').textContent = raw.stdout;
    $('stdout').hidden = raw.stdout.length === 0;
    const explanation = explain(raw.stdout);
    $('explanation').textContent = explanation;
    $('explanation').hidden = !explanation;
    const problems = $('problems');
    problems.replaceChildren();
    this.problemLines = new Set();
    for (const p of raw.problems) {
      const line = this.sourceOf(p.position);
      if (line) this.problemLines.add(line);
      const item = document.createElement('li');
      item.textContent = `${line ? `line ${line}` : `position ${p.position}`}: ${p.text} — ${problemWords[p.text] || ''}`;
      problems.append(item);
    }
    problems.hidden = raw.problems.length === 0;
    const list = $('notes-list');
    list.replaceChildren();
    for (const n of notes(this.source, raw)) {
      const item = document.createElement('li');
      item.textContent = n.line ? `line ${n.line}: ${n.text}` : n.text;
      list.append(item);
    }
    $('notes').hidden = list.children.length === 0;
    this.markProblemsInViews();
  }

  markProblemsInViews() {
    const t3 = this.viewsByName.t3;
    t3.mark('problem', t3.lines.flatMap((l, i) => (l.problem ? [i + 1] : [])));
  }

  // The editor's line classes: colours, the error, problems, highlight
  // and the markers set from outside.
  paintEditor() {
    const doc = this.editor.state.doc;
    const builder = new RangeSetBuilder();
    const raw = this.raw;
    for (let n = 1; n <= doc.lines; ++n) {
      const classes = [];
      if (raw && this.positionsOfLine.has(n)) classes.push(colourClass(n));
      if (raw && raw.errorLine === n) classes.push('cm-error-line');
      if (this.problemLines?.has(n)) classes.push('cm-problem-line');
      for (const [cls, lines] of this.sourceMarks) if (lines.has(n)) classes.push(cls);
      if (classes.length) builder.add(doc.line(n).from, doc.line(n).from, Decoration.line({ class: classes.join(' ') }));
    }
    this.editor.dispatch({ effects: setLineClasses.of(builder.finish()) });
  }

  // Marks source lines with a class (an empty list clears it).
  // With `scroll`, the first of them is brought into sight.
  markSource(cls, lines, scroll = false) {
    this.sourceMarks.set(cls, new Set(lines));
    this.paintEditor();
    const first = lines[0];
    if (scroll && first >= 1 && first <= this.editor.state.doc.lines) {
      this.editor.dispatch({ effects: EditorView.scrollIntoView(this.editor.state.doc.line(first).from, { y: 'nearest' }) });
    }
  }

  // Marks lines of one view (numbered from 1 as shown) with a class.
  markView(name, cls, lines, scroll = false) {
    const view = this.viewsByName[name];
    view.mark(cls, lines);
    if (scroll && lines.length) view.scrollTo(lines[0]);
  }

  fromSource(line) {
    const positions = this.positionsOfLine?.get(line) || new Set();
    this.highlight(positions, new Set([line]), null);
  }

  fromView(view, n) {
    if (!n) {
      this.clearHighlight();
      return;
    }
    const line = view.lines[n - 1];
    if (!line) return;
    if (line.kind === 'source') {
      this.fromSource(line.source);
      return;
    }
    const positions = line.position > 0 ? new Set([line.position]) : new Set();
    this.highlight(positions, new Set(line.source ? [line.source] : []), view);
  }

  clearHighlight() {
    this.highlight(new Set(), new Set(), null);
  }

  // Marks the lines of `positions` in every view and `sources` in the
  // editor, and scrolls each to its first marked line (not the view the
  // mouse or cursor is in).
  highlight(positions, sources, origin) {
    // The mouse moving within one line marks nothing new.
    const key = `${origin?.name}:${[...positions]}:${[...sources]}`;
    if (key === this.highlightKey) return;
    this.highlightKey = key;
    this.highlighted = { positions: [...positions], sources: [...sources] };
    for (const view of Object.values(this.viewsByName)) {
      const lines = view.lines.flatMap((l, i) =>
        (positions.has(l.position) || (l.kind === 'source' && sources.has(l.source)) ? [i + 1] : []));
      view.mark('hl', lines);
      if (view !== origin && lines.length) view.scrollTo(lines[0]);
    }
    this.sourceMarks.set('cm-hl', sources);
    this.paintEditor();
    const first = [...sources][0];
    if (origin && first && first <= this.editor.state.doc.lines) {
      this.editor.dispatch({ effects: EditorView.scrollIntoView(this.editor.state.doc.line(first).from, { y: 'nearest' }) });
    }
  }

  download(file) {
    const raw = this.raw;
    if (!raw || raw[file] === null) return;
    const blob = new Blob([bytesOf(raw[file])], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = baseName(raw[`${file}Name`]);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
}

// The text as one character per byte: characters past 255 (typed, not
// loaded) stand for their UTF-8 bytes.
function byteString(text) {
  if (!/[^\x00-\xff]/.test(text)) return text;
  const encoder = new TextEncoder();
  return [...text].map(c => (c.codePointAt(0) > 255 ? textOf(encoder.encode(c)) : c)).join('');
}

function baseName(path) {
  return path.split('/').pop() || path;
}

const starter = `// Edit me: every view follows as you type.
fact(n) {
  if (n < 2) return 1;
  return n * fact(n - 1);
}

main() {
  print("5! = ", fact(5), "\\n");
}
`;

async function start() {
  window.explorer = { result: null, compiles: 0 };
  const compiler = await loadCompiler();
  const page = new Explorer(compiler);
  window.explorer.page = page;
  const initial = decodeFragment(location.hash);
  page.load(initial === null ? starter : initial, 'prog.c');
  mountRunPanel({
    container: $('run-panel'),
    editor: page.editor,
    latest: () => page.latest(),
    onCompile: listener => page.listeners.push(listener),
    markSource: (cls, lines, scroll) => page.markSource(cls, lines, scroll),
    markListing: (cls, lines, scroll) => page.markView('lst', cls, lines, scroll),
    markAssembly: (cls, lines, scroll) => page.markView('t3', cls, lines, scroll),
  });
  document.documentElement.dataset.ready = 'true';
  // When the first compile is on screen (for the benchmark).
  requestAnimationFrame(() => setTimeout(() => {
    window.explorer.shownAt = performance.now();
    warmUp(compiler);
  }));
}

start();


