// Breakpoints as an editor extension. The editor's state holds the
// breakpoint lines (a sorted list of line numbers); a gutter left of the
// line numbers draws a dot on each. A click in that gutter or on a line
// number turns the line's breakpoint on or off. Through edits each
// breakpoint stays with its line: text inserted before it, or a line break
// typed at its start, carries it along; when lines are joined it goes to
// the joined line; when its line is deleted whole (its text and a line
// end beside it) it goes. Whoever needs the set (the run panel) adds a listener through the
// breakpointListener facet and is called with the lines after every change.
//
//   extensions: [breakpoints(), breakpointListener.of((lines, view) => ...)]
//   toggleBreakpoint(view, 4); setBreakpoints(view, [3, 7]);
//   breakpointLines(view.state) -> [3, 7]
import { EditorView, GutterMarker, gutter, lineNumbers } from '@codemirror/view';
import { Facet, Prec, RangeSet, StateEffect, StateField } from '@codemirror/state';

// The new set of lines, as numbered in the text after the transaction.
const setLines = StateEffect.define();

// Functions (lines, view) called when the set of breakpoints changed.
export const breakpointListener = Facet.define();

const inText = (doc, lines) => [...new Set(lines)].filter(n => Number.isInteger(n) && n >= 1 && n <= doc.lines).sort((a, b) => a - b);

// The lines of `lines` (of the text before `tr`) in the text after it.
function mapLines(lines, tr) {
  const old = tr.startState.doc;
  const kept = [];
  for (const n of lines) {
    const line = old.line(n);
    // Deleted: its text and a line end beside it (before or after) went in
    // one change; in a text of one line, the whole text.
    const before = n > 1 ? line.from - 1 : line.from;
    const after = n < old.lines ? line.to + 1 : line.to;
    let deleted = false;
    tr.changes.iterChangedRanges((fromA, toA) => {
      if (toA > fromA && ((fromA <= before && toA >= line.to) || (fromA <= line.from && toA >= after))) deleted = true;
    });
    if (!deleted) kept.push(tr.newDoc.lineAt(tr.changes.mapPos(line.from, 1)).number);
  }
  return kept;
}

const field = StateField.define({
  create: () => [],
  update(lines, tr) {
    let now = tr.docChanged && lines.length ? inText(tr.newDoc, mapLines(lines, tr)) : lines;
    for (const e of tr.effects) if (e.is(setLines)) now = inText(tr.newDoc, e.value);
    // The same list while nothing changed, so that listeners hear only changes.
    return now.length === lines.length && now.every((n, i) => n === lines[i]) ? lines : now;
  },
});

// The breakpoint lines of an editor state, ascending ([] without the extension).
export function breakpointLines(state) {
  return state.field(field, false) || [];
}

// Sets the breakpoints to exactly `lines` (lines outside the text left out).
export function setBreakpoints(view, lines) {
  view.dispatch({ effects: setLines.of(lines) });
}

// Turns the breakpoint of line `line` on or off; false for a line outside
// the text.
export function toggleBreakpoint(view, line) {
  if (!Number.isInteger(line) || line < 1 || line > view.state.doc.lines) return false;
  const lines = breakpointLines(view.state);
  setBreakpoints(view, lines.includes(line) ? lines.filter(n => n !== line) : [...lines, line]);
  return true;
}

const marker = new (class extends GutterMarker {
  toDOM() {
    const dot = document.createElement('span');
    dot.className = 'cm-breakpoint';
    dot.textContent = '●';
    return dot;
  }
})();

// The markers of the gutter, made again only when the lines or the text
// change.
let markerCache = { lines: null, doc: null, set: RangeSet.empty };
function markersOf(state) {
  const lines = breakpointLines(state);
  if (markerCache.lines !== lines || markerCache.doc !== state.doc) {
    markerCache = { lines, doc: state.doc, set: RangeSet.of(lines.map(n => marker.range(state.doc.line(n).from))) };
  }
  return markerCache.set;
}

const toggleAt = {
  mousedown(view, block) {
    toggleBreakpoint(view, view.state.doc.lineAt(block.from).number);
    return true;
  },
};

export function breakpoints() {
  return [
    field,
    Prec.high(gutter({
      class: 'cm-breakpoint-gutter',
      markers: view => markersOf(view.state),
      initialSpacer: () => marker,
      domEventHandlers: toggleAt,
    })),
    lineNumbers({ domEventHandlers: toggleAt }),
    EditorView.updateListener.of(update => {
      const lines = breakpointLines(update.state);
      if (lines === breakpointLines(update.startState)) return;
      for (const listener of update.state.facet(breakpointListener)) listener(lines, update.view);
    }),
    EditorView.baseTheme({
      '.cm-breakpoint-gutter': { width: '1.1em', cursor: 'pointer' },
      '.cm-breakpoint-gutter .cm-gutterElement': { textAlign: 'center' },
      '.cm-breakpoint': { color: '#d22' },
      '.cm-lineNumbers .cm-gutterElement': { cursor: 'pointer' },
    }),
  ];
}
