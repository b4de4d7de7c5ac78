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

const same = (a, b) => a === b || (a && b && a.from === b.from && a.to === b.to);

// Marks [from, to) with `cls` (null: none); with `scroll`, brings it into sight.
export function markRange(view, cls, range, scroll = false) {
  markRanges(view, [{ cls, range }], scroll && range ? range.from : null);
}

// Marks each {cls, range} of `marks` in one update of the editor (those
// that changed), and brings `scrollTo` (an offset, null for none) into
// sight when it is not in sight already. Whether it is, is read where the
// editor reads its layout (its measure, once a frame), so that marking
// forces no layout of its own; a place near the sight is scrolled to
// there, one not drawn at all by the editor's own scrolling.
export function markRanges(view, marks, scrollTo = null) {
  const ranges = view.state.field(marksField, false)?.ranges;
  const effects = marks.filter(m => !same(ranges?.get(m.cls) || null, m.range)).map(m => setMarks.of(m));
  if (effects.length) view.dispatch({ effects });
  if (scrollTo === null) return;
  const at = Math.max(0, Math.min(view.state.doc.length, scrollTo));
  view.requestMeasure({
    key: scrollKey,
    read: v => offBy(v, at),
    write: (off, v) => {
      if (off === null) {
        queueMicrotask(() => v.dispatch({ effects: EditorView.scrollIntoView(at, { y: 'nearest' }) }));
      } else {
        if (off.y) v.scrollDOM.scrollTop += off.y;
        if (off.x) v.scrollDOM.scrollLeft += off.x;
      }
    },
  });
}

const scrollKey = {};
const gap = 5;  // pixels between the character and the edge scrolled to

// How far the editor must scroll for the character at `at` to be within
// its box and clear of the gutters ({x, y}, 0 when it is), or null when
// the editor has not drawn it.
function offBy(view, at) {
  const c = view.coordsAtPos(at);
  if (!c) return null;
  const box = view.scrollDOM.getBoundingClientRect();
  const gutters = view.dom.querySelector('.cm-gutters');
  const left = gutters ? gutters.getBoundingClientRect().right : box.left;
  const right = box.left + view.scrollDOM.clientWidth;
  const bottom = box.top + view.scrollDOM.clientHeight;
  const y = c.top < box.top ? c.top - box.top - gap : c.bottom > bottom ? c.bottom - bottom + gap : 0;
  const x = c.left < left ? c.left - left - gap : c.right > right ? c.right - right + gap : 0;
  return { x, y };
}
