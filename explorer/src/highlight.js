// Colours and counterparts. Every source line that compiled to code has a
// colour of its own, which its lines in every view share. Hovering or
// moving a cursor onto a line, in the editor or a view, marks ('hl') the
// lines of the same code positions in every view and the source lines in
// the editor, and scrolls each view (and the editor, when the line is not
// its own) to the first line marked. The editor's line classes are drawn
// here: colour, the error line, problem lines, the highlight
// and the marks set from outside (markSource, for the run panel).
import { setLineClasses, scrollToLine } from './editor.js';
import { colourClass } from './views.js';
import { positionsOfLines } from './view_lines.js';

export class Highlighter {
  // editor: the EditorView; views(): the LineViews beside it.
  constructor(editor, views) {
    this.editor = editor;
    this.views = views;
    this.raw = null;
    this.positionsOfLine = new Map();
    this.problemLines = new Set();
    this.markLine = 0;
    this.sourceMarks = new Map();  // class -> Set of source lines
    this.key = null;
    this.highlighted = null;
  }

  // A new result: the highlight of the old one goes.
  reset(raw) {
    this.raw = raw;
    this.sourceMarks.delete('cm-hl');
    this.key = null;
    this.highlighted = null;
    this.positionsOfLine = positionsOfLines(raw);
  }

  setProblemLines(lines) {
    this.problemLines = lines;
  }

  // The line of the compiler's mark (0 for none).
  setMarkLine(line) {
    this.markLine = line;
  }

  // The editor's line classes.
  // The editor asks for the lines in sight, also later as it scrolls:
  // the function keeps what holds now. `effects`: more of the editor's
  // to dispatch with the classes.
  paint(effects = []) {
    const { raw, positionsOfLine, markLine, problemLines } = this;
    const sourceMarks = [...this.sourceMarks].map(([cls, lines]) => [cls, new Set(lines)]);
    setLineClasses(this.editor, n => {
      const classes = [];
      if (raw && positionsOfLine.has(n)) classes.push(colourClass(n));
      if (raw && raw.errorLine === n) classes.push('cm-error-line');
      if (markLine === n) classes.push('cm-mark-line');
      if (problemLines.has(n)) classes.push('cm-problem-line');
      for (const [cls, lines] of sourceMarks) if (lines.has(n)) classes.push(cls);
      return classes;
    }, effects);
  }

  // Marks source lines with a class (an empty list clears it).
  // With `scroll`, the first of them is brought into sight.
  markSource(cls, lines, scroll = false) {
    this.sourceMarks.set(cls, new Set(lines));
    this.paint();
    if (scroll) scrollToLine(this.editor, lines[0]);
  }

  fromSource(line) {
    const positions = this.positionsOfLine.get(line) || new Set();
    this.highlight(positions, new Set([line]), null);
  }

  // Line n of a view (0: the mouse left it).
  fromView(view, n) {
    if (!n) {
      this.clear();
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

  clear() {
    this.highlight(new Set(), new Set(), null);
  }

  // The highlight again, on a view that was built after it.
  reapply() {
    if (!this.highlighted) return;
    this.key = null;
    this.highlight(new Set(this.highlighted.positions), new Set(this.highlighted.sources), null);
  }

  // Marks the lines of `positions` in every view and `sources` in the
  // editor, and scrolls each to its first marked line (not the view the
  // mouse or cursor is in).
  highlight(positions, sources, origin) {
    // The mouse moving within one line marks nothing new.
    const key = `${origin?.name}:${[...positions]}:${[...sources]}`;
    if (key === this.key) return;
    this.key = key;
    this.highlighted = { positions: [...positions], sources: [...sources] };
    for (const view of this.views()) {
      const lines = view.lines.flatMap((l, i) =>
        (positions.has(l.position) || (l.kind === 'source' && sources.has(l.source)) ? [i + 1] : []));
      view.mark('hl', lines);
      if (view !== origin && lines.length) view.scrollTo(lines[0]);
    }
    this.sourceMarks.set('cm-hl', sources);
    this.paint();
    const first = [...sources][0];
    if (origin && first) scrollToLine(this.editor, first);
  }
}
