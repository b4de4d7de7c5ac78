// Which panes are shown, and how the columns of the wide layout share the
// width: pure rules, no page. The columns are the editor, the outputs
// (the views beside the source) and the run panel; a splitter stands
// between each two.

// The views replaced by the interleaved view while it is shown.
export const replacedByInterleaved = ['view-lst', 'view-t3', 'view-obj'];

// ticked: pane id -> whether its box is ticked. Returns pane id -> shown.
export function shownPanes(ticked) {
  const shown = { ...ticked };
  if (ticked['view-mix']) for (const id of replacedByInterleaved) shown[id] = false;
  return shown;
}

// columns: [{id, shown}] in page order. Returns, for each splitter between
// column i and column i + 1, the pair of shown columns it stands between
// or null when it is not shown: one splitter between each two neighbours
// in sight, whatever is hidden around them.
export function splitterPairs(columns) {
  const pairs = columns.slice(1).map(() => null);
  let left = null;
  for (let i = 0; i < columns.length; ++i) {
    if (!columns[i].shown) continue;
    if (left !== null) pairs[i - 1] = [columns[left].id, columns[i].id];
    left = i;
  }
  return pairs;
}

// The column that takes the width left over: the outputs when shown, else
// the run panel, else the editor.
export function fillColumn(shown) {
  return ['outputs', 'run-panel', 'source-pane'].find(id => shown[id]) || 'source-pane';
}

// The width a splitter gives the column it sizes, as a fraction of the
// whole: at least `min` pixels for it and for the rest (`total` pixels,
// of which `others` belong to the columns it does not size).
export function clampShare(width, total, others, min) {
  const most = Math.max(min, total - others - min);
  return Math.max(min, Math.min(most, width)) / total;
}
