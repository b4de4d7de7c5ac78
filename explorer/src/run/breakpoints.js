// Breakpoints in the editor's gutter: a click on a line's gutter sets or
// clears its dot; the dots move with the text as it is edited.
import { EditorView, gutter, GutterMarker } from '@codemirror/view';
import { RangeSet, StateEffect, StateField } from '@codemirror/state';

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

// The lines with a breakpoint, in order.
export function breakpointLines(view) {
  const lines = new Set();
  const set = view.state.field(breakpointField, false);
  if (!set) return [];
  for (let it = set.iter(); it.value !== null; it.next()) lines.add(view.state.doc.lineAt(it.from).number);
  return [...lines].sort((a, b) => a - b);
}

export function toggleBreakpoint(view, lineNumber) {
  if (lineNumber < 1 || lineNumber > view.state.doc.lines) return;
  const pos = view.state.doc.line(lineNumber).from;
  const on = !breakpointLines(view).includes(lineNumber);
  view.dispatch({ effects: breakpointEffect.of({ pos, on }) });
}

// The extension: the field, its gutter, and `onChange()` after every
// change of the breakpoints or of the text.
export function breakpointGutter(onChange) {
  return [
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
      if (update.docChanged || update.transactions.some(tr => tr.effects.some(e => e.is(breakpointEffect)))) onChange();
    }),
  ];
}
