// Marks of the compile view in the editor: ranges of text, each under a
// class of its own (the text the parser has consumed, its current token,
// the syntax tree's node), set as a whole per class.
import { StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { Decoration, EditorView } from '@codemirror/view';

const setMarks = StateEffect.define();

const marksField = StateField.define({
  create: () => ({ ranges: new Map(), deco: Decoration.none }),
  update(value, tr) {
    let ranges = value.ranges;
    let changed = false;
    for (const e of tr.effects) {
      if (!e.is(setMarks)) continue;
      ranges = new Map(ranges);
      ranges.set(e.value.cls, e.value.range);
      changed = true;
    }
    if (!changed) return tr.docChanged ? { ranges: new Map(), deco: Decoration.none } : value;
    const length = tr.state.doc.length;
    const all = [];
    for (const [cls, r] of ranges) {
      if (!r) continue;
      const from = Math.max(0, Math.min(length, r.from)), to = Math.max(0, Math.min(length, r.to));
      if (to > from) all.push({ from, to, cls });
    }
    all.sort((a, b) => a.from - b.from || a.to - b.to);
    const builder = new RangeSetBuilder();
    for (const m of all) builder.add(m.from, m.to, Decoration.mark({ class: m.cls }));
    return { ranges, deco: builder.finish() };
  },
  provide: f => EditorView.decorations.from(f, v => v.deco),
});

export function installMarks(view) {
  view.dispatch({ effects: StateEffect.appendConfig.of(marksField) });
}

// Marks [from, to) with `cls` (null: none); with `scroll`, brings it into sight.
export function markRange(view, cls, range, scroll = false) {
  const old = view.state.field(marksField, false)?.ranges.get(cls) || null;
  if (!scroll && (old === range || (old && range && old.from === range.from && old.to === range.to))) return;
  const effects = [setMarks.of({ cls, range })];
  if (scroll && range && range.to >= range.from) {
    const at = Math.min(view.state.doc.length, range.from);
    effects.push(EditorView.scrollIntoView(at, { y: 'nearest' }));
  }
  view.dispatch({ effects });
}
