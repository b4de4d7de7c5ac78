// The explorer page: the editor on the left, the compiler's outputs beside
// it, recompiled on every change, and the run panel. This module only
// wires the parts together:
//   editor.js        the CodeMirror editor and its line classes
//   compile_loop.js  when to compile, and the latest result
//   outputs.js       the listing, assembly, object file and interleaved views
//   highlight.js     colours per source line, counterparts across views
//   messages.js      status, the compiler's message, problems, notes
//   downloads.js, open_file.js, display.js, tip.js   the header's controls
//   announce.js      the live region that screen readers speak from
//   link.js          the source (and the run panel's fields) in the address
//   layout.js        columns and splitters, tabs on a narrow page, printing
//   compile_view/    the compiler at work step by step, and the syntax tree
//   exercise/        an exercise's task and its check (the checker module)
// For tests and tools, window.explorer holds the latest public result
// (result), the number of compiles (compiles) and the page (page: its
// editor and the source last compiled).
import { loadCompiler, publicResult } from './compiler.js';
import { createEditor, replaceText } from './editor.js';
import { CompileLoop } from './compile_loop.js';
import { Outputs } from './outputs.js';
import { Highlighter } from './highlight.js';
import { Messages } from './messages.js';
import { bindDownloads, enableDownloads } from './downloads.js';
import { bindOpen } from './open_file.js';
import { bindDisplay, bindTheme } from './display.js';
import { bindTips, showTip } from './tip.js';
import { readLink, LinkWriter } from './link.js';
import { mountRunPanel } from './run/panel.js';
import { bindLayout } from './layout.js';
import { mountCompileView } from './compile_view/pane.js';
import { byteString } from './compile_loop.js';
import { mountExercise } from './exercise/pane.js';
import { loadChecker } from './exercise/checker.js';
import { bytesOfText, exerciseBytes, publicAnswer } from './exercise/answer.js';

const $ = id => document.getElementById(id);

const starter = `// Edit me: every view follows as you type.
fact(n) {
  if (n < 2) return 1;
  return n * fact(n - 1);
}

main() {
  print("5! = ", fact(5), "\\n");
}
`;

function createPage(compiler) {
  let highlighter = null;
  const editor = createEditor($('editor'), {
    change: () => loop.schedule(),
    cursorLine: n => highlighter.fromSource(n),
    hoverLine: n => highlighter.fromSource(n),
    leave: () => highlighter.clear(),
  });
  let layout = null;
  const outputs = new Outputs($, (view, n, how) => {
    highlighter.fromView(view, n);
    // The keyboard's cursor shows the reference of the line's opcode.
    if (how === 'cursor') showTip($('tip'), view.row(n)?.querySelector('.op'));
  }, () => highlighter.reapply(), () => layout?.());
  layout = bindLayout($, () => editor.state.doc.toString(), () => outputs.all());
  highlighter = new Highlighter(editor, () => outputs.all());
  const messages = new Messages($);
  const link = new LinkWriter();
  const fileName = () => $('name').value || 'prog.c';

  const loop = new CompileLoop(compiler, {
    text: () => editor.state.doc.toString(),
    name: fileName,
    status: text => messages.failed(text),
    shown(raw, source) {
      highlighter.reset(raw);
      outputs.show(raw, source);
      highlighter.setProblemLines(messages.show(raw, source));
      outputs.markProblems();
      highlighter.paint();
      enableDownloads($, raw);
      window.explorer.result = publicResult(raw);
      window.explorer.compiles += 1;
      link.set({ code: source });
    },
  });

  const load = (source, name) => {
    if (name) $('name').value = name;
    replaceText(editor, source);
    loop.now();
  };

  bindOpen($, load);
  $('name').addEventListener('input', () => loop.schedule());
  bindDownloads($, () => loop.raw);
  bindDisplay($, () => {
    outputs.remeasure();
    editor.requestMeasure();
  });
  bindTips($('tip'));
  window.addEventListener('hashchange', () => {
    const code = readLink(location.hash).code;
    if (code !== null && code !== editor.state.doc.toString()) load(code);
  });

  return {
    editor, load,
    get source() { return loop.source; },
    latest: () => loop.latest(),
    onCompile: listener => loop.onCompile(listener),
    markSource: (cls, lines, scroll) => highlighter.markSource(cls, lines, scroll),
    markView: (name, cls, lines, scroll) => outputs.mark(name, cls, lines, scroll),
    highlightCode: positions => highlighter.highlight(new Set(positions), new Set(), null),
  };
}

async function start() {
  window.explorer = { result: null, compiles: 0 };
  bindTheme($('theme'));
  const compiler = await loadCompiler();
  const page = createPage(compiler);
  window.explorer.page = page;
  // The trace of the editor's current source.
  window.explorer.compileTrace = async () => compiler.trace(page.editor.state.doc.toString(), $('name').value || 'prog.c');
  const opened = location.hash;
  const initial = readLink(opened).code;
  page.load(initial === null ? starter : initial, 'prog.c');
  mountRunPanel({
    container: $('run-panel'),
    editor: page.editor,
    latest: page.latest,
    onCompile: page.onCompile,
    markSource: page.markSource,
    markListing: (cls, lines, scroll) => page.markView('lst', cls, lines, scroll),
    markAssembly: (cls, lines, scroll) => page.markView('t3', cls, lines, scroll),
  });
  mountCompileView({
    compilePane: $('compile-pane'),
    treePane: $('tree-pane'),
    editor: page.editor,
    trace: (source, name) => compiler.trace(source, name),
    latest: page.latest,
    onCompile: page.onCompile,
    highlightCode: page.highlightCode,
  });
  mountExercise({
    pane: $('exercise-pane'),
    fileInput: $('open-exercise'),
    load: source => page.load(source),
    source: () => byteString(page.editor.state.doc.toString()),
    hash: opened,
  });
  // What the exercise pane shows for an exercise (its JSON) and a source
  // (one character per byte).
  window.explorer.checkExercise = async (exercise, source) =>
    publicAnswer((await loadChecker()).check(exerciseBytes(exercise), bytesOfText(byteString(source))));
  document.documentElement.dataset.ready = 'true';
  // When the first compile is on screen (for the benchmark).
  requestAnimationFrame(() => setTimeout(() => {
    window.explorer.shownAt = performance.now();
  }));
}

start();
