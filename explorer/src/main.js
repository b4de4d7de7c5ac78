// The explorer page: the editor on the left, the compiler's outputs beside
// it, recompiled on every change, and the run panel. This module only
// wires the parts together:
//   editor.js        the CodeMirror editor and its line classes
//   compile_loop.js  when to compile, and the latest result
//   outputs.js       the listing, assembly, object file and interleaved views
//   highlight.js     colours per source line, counterparts across views
//   messages.js      status, the compiler's message, problems, notes
//   downloads.js, open_file.js, display.js, tip.js   the header's controls
//   link.js          the source (and the run panel's fields) in the address
//   lessons_panel.js the Lessons menu and the lesson beside the editor
// For tests and tools, window.explorer holds the latest public result
// (result), the number of compiles (compiles) and the page (page: its
// editor and the source last compiled).
import { loadCompiler, publicResult, warmUp } from './compiler.js';
import { createEditor, replaceText } from './editor.js';
import { CompileLoop, byteString } from './compile_loop.js';
import { Outputs } from './outputs.js';
import { Highlighter } from './highlight.js';
import { Messages } from './messages.js';
import { bindDownloads, enableDownloads } from './downloads.js';
import { bindOpen } from './open_file.js';
import { bindDisplay } from './display.js';
import { bindTips, showTip } from './tip.js';
import { readLink, LinkWriter } from './link.js';
import { mountRunPanel } from './run/panel.js';
import { mountLessons } from './lessons_panel.js';
import lessons from 'virtual:lessons';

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
  const outputs = new Outputs($, (view, n, how) => {
    highlighter.fromView(view, n);
    // The keyboard's cursor shows the reference of the line's opcode.
    if (how === 'cursor') showTip($('tip'), view.row(n)?.querySelector('.op'));
  }, () => highlighter.reapply());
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
    // The public result of the editor's text as it is now.
    current() {
      if (loop.source !== byteString(editor.state.doc.toString())) loop.now();
      return window.explorer.result;
    },
    onCompile: listener => loop.onCompile(listener),
    markSource: (cls, lines, scroll) => highlighter.markSource(cls, lines, scroll),
    markView: (name, cls, lines, scroll) => outputs.mark(name, cls, lines, scroll),
  };
}

async function start() {
  window.explorer = { result: null, compiles: 0 };
  const compiler = await loadCompiler();
  const page = createPage(compiler);
  window.explorer.page = page;
  const lessonView = mountLessons({ $, page, lessons });
  const initial = readLink(location.hash).code;
  page.load(initial ?? lessonView.initialProgram ?? starter, 'prog.c');
  mountRunPanel({
    container: $('run-panel'),
    editor: page.editor,
    latest: page.latest,
    onCompile: page.onCompile,
    markSource: page.markSource,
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
