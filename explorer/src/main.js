// The explorer page: the editor on the left, the compiler's outputs beside
// it, recompiled on every change, and the run panel. This module only
// wires the parts together:
//   editor.js        the CodeMirror editor and its line classes
//   compile_loop.js  when to compile, and the latest result
//   outputs.js       the listing, assembly, object file and interleaved views
//   highlight.js     colours per source line, counterparts across views
//   messages.js      status, the compiler's message, problems, notes
//   mark_words.js, editor_mark.js   where to act on a fatal error
//   help.js          the help overlay and the first visit's hint
//   downloads.js, open_file.js, display.js, tip.js   the header's controls
//   announce.js      the live region that screen readers speak from
//   link.js, page_link.js   the source, file name and panes in the address
//   source_text.js   the bytes compiled for the editor's text, and back
//   layout.js        columns and splitters, tabs on a narrow page, printing
//   compile_view/    the compiler at work step by step, and the syntax tree
//   lessons_panel.js the Lessons menu and the lesson beside the editor
//   exercise/        an exercise's task and its check (the checker module)
// For tests and tools, window.explorer holds the latest public result
// (result), the number of compiles (compiles), what was wrong with the
// address (linkError: a sentence, null when it could be read), the
// compiler's mark (mark: {line, column, text} or null), the notes shown
// (notes), the trace of the source last compiled (compileTrace()) and the
// page (page: its editor, and the source last compiled as bytes and as
// the editor's text).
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
import { PageLink } from './page_link.js';
import { textOfBytes, compiledBytes, bytesOfLatin1 } from './source_text.js';
import { limits } from './generated/facts.js';
import { mountRunPanel } from './run/panel.js';
import { bindLayout } from './layout.js';
import { mountCompileView } from './compile_view/pane.js';
import { markOf } from './mark_words.js';
import { errorMarkField, errorMarkEffect } from './editor_mark.js';
import { bindHelp } from './help.js';
import { bindHeaderMenu } from './header_menu.js';
import { mountLessons } from './lessons_panel.js';
import lessons from 'virtual:lessons';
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

// What the page says of a source that is not UTF-8, from a file or a link.
const bytesNote = from => (from === 'link'
  ? 'The source in this link is not UTF-8 text: each byte is shown as one character, and the page compiles the link\'s own bytes. '
  : 'This file is not UTF-8 text: each byte is shown as one character, and the page compiles the file\'s own bytes. ') +
  'A character you type that no single byte stands for (one after ÿ) is compiled as its UTF-8 bytes.';

function createPage(compiler) {
  let highlighter = null;
  let loading = false;
  // How the editor's text becomes bytes (source_text.js): 'utf8', or
  // 'bytes' while it holds a source that is not UTF-8.
  let kind = 'utf8';
  const editor = createEditor($('editor'), {
    change: () => {
      if (!loading) link.edited();
      loop.schedule();
    },
    cursorLine: n => highlighter.fromSource(n),
    hoverLine: n => highlighter.fromSource(n),
    leave: () => highlighter.clear(),
  }, [errorMarkField]);
  let layout = null;
  const outputs = new Outputs($, (view, n, how) => {
    highlighter.fromView(view, n);
    // The keyboard's cursor shows the reference of the line's opcode.
    if (how === 'cursor') showTip($('tip'), view.row(n)?.querySelector('.op'));
  }, () => highlighter.reapply(), () => layout?.());
  layout = bindLayout($, () => editor.state.doc.toString(), () => outputs.all());
  highlighter = new Highlighter(editor, () => outputs.all());
  const messages = new Messages($);
  const link = new PageLink($);
  const fileName = () => $('name').value || 'prog.c';

  const loop = new CompileLoop(compiler, {
    // A source past the compiler's limit is refused whole: only as much
    // of it as decides that is encoded (source_text.js compiledBytes).
    source() {
      const doc = editor.state.doc;
      const most = 2 * limits.sourceBytes + 2;
      const text = doc.length > most ? doc.sliceString(0, most) : doc.toString();
      return { bytes: compiledBytes(text, kind, limits.sourceBytes), text };
    },
    name: fileName,
    status: text => messages.failed(text),
    shown(raw, source, text) {
      const lines = source.split('\n');
      const mark = markOf(raw, n => lines[n - 1] ?? '');
      highlighter.reset(raw);
      highlighter.setMarkLine(mark ? mark.line : 0);
      outputs.show(raw, text);
      highlighter.setProblemLines(messages.show(raw, source, mark));
      outputs.markProblems();
      highlighter.paint([errorMarkEffect(editor, mark, raw.errorMark)]);
      window.explorer.mark = mark;
      window.explorer.notes = messages.notes;
      enableDownloads($, raw);
      window.explorer.result = publicResult(raw);
      window.explorer.compiles += 1;
      link.compiled(loop.bytes, fileName());
    },
  });

  // Puts bytes (Uint8Array) into the editor, as text or byte for byte;
  // from: 'file' or 'link'.
  const load = (bytes, name, from = 'file') => {
    if (name) $('name').value = name;
    const shown = textOfBytes(bytes);
    kind = shown.kind;
    $('text-note').textContent = kind === 'bytes' ? bytesNote(from) : '';
    $('text-note').hidden = kind !== 'bytes';
    loading = true;
    try {
      replaceText(editor, shown.text);
    } finally {
      loading = false;
    }
    loop.now();
  };

  bindOpen($, load);
  $('name').addEventListener('input', () => {
    link.edited();
    loop.schedule();
  });
  bindDownloads($, () => loop.raw);
  bindDisplay($, () => {
    outputs.remeasure();
    editor.requestMeasure();
  });
  bindTips($('tip'));
  bindHelp($, name => {
    $('examples').value = name;
    $('examples').dispatchEvent(new Event('change'));
  }, new Set([...$('examples').options].map(o => o.value)));
  // The address changed by hand: read again.
  window.addEventListener('hashchange', () => {
    const opened = link.open(location.hash);
    const name = opened.name || (opened.code !== null ? fileName() : null);
    if (opened.code !== null && (opened.code !== loop.source || name !== fileName())) load(bytesOfLatin1(opened.code), name, 'link');
  });

  return {
    editor, link, compiler,
    // The public result of the editor's text as it is now.
    current() {
      if (loop.text !== editor.state.doc.toString()) loop.now();
      return window.explorer.result;
    },
    load: (source, name, from) => load(typeof source === 'string' ? new TextEncoder().encode(source) : source, name, from),
    get source() { return loop.source; },
    get text() { return loop.text; },
    latest: () => loop.latest(),
    onCompile: listener => loop.onCompile(listener),
    markSource: (cls, lines, scroll) => highlighter.markSource(cls, lines, scroll),
    markView: (name, cls, lines, scroll) => outputs.mark(name, cls, lines, scroll),
    highlightCode: positions => highlighter.highlight(new Set(positions), new Set(), null),
  };
}

async function start() {
  window.explorer = { result: null, compiles: 0, linkError: null, mark: null, notes: [] };
  bindTheme($('theme'));
  bindHeaderMenu($('header'), $('header-menu'));
  const compiler = await loadCompiler();
  const page = createPage(compiler);
  window.explorer.page = page;
  // The trace of the source last compiled, its bytes as the compile read them.
  window.explorer.compileTrace = async () => compiler.trace(page.source, $('name').value || 'prog.c');
  const lessonView = mountLessons({ $, page, lessons });
  // The address as the page opened it (loading writes code= into it).
  const openedHash = location.hash;
  const opened = page.link.open(location.hash, true);
  const name = opened.name || 'prog.c';
  const initial = opened.code === null ? lessonView.initialProgram ?? starter : bytesOfLatin1(opened.code);
  page.load(initial, name, 'link');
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
    trace: (source, name, t3) => compiler.trace(source, name, t3),
    latest: page.latest,
    onCompile: page.onCompile,
    highlightCode: page.highlightCode,
  });
  mountExercise({
    pane: $('exercise-pane'),
    fileInput: $('open-exercise'),
    load: source => page.load(source),
    // The bytes of the editor's text as the page compiles them.
    source: () => { page.current(); return page.source; },
    hash: openedHash,
  });
  // What the exercise pane shows for an exercise (its JSON) and a source
  // (one character per byte).
  window.explorer.checkExercise = async (exercise, source) =>
    publicAnswer((await loadChecker()).check(exerciseBytes(exercise), bytesOfText(source)));
  document.documentElement.dataset.ready = 'true';
  // When the first compile is on screen (for the benchmark).
  requestAnimationFrame(() => setTimeout(() => {
    window.explorer.shownAt = performance.now();
  }));
}

start();
