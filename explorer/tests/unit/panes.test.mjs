// Which panes are shown for the header's boxes, where the splitters stand,
// which column takes the width left over, and how far a splitter goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shownPanes, splitterPairs, fillColumn, clampShare } from '../../src/panes.js';

const boxes = (lst, t3, obj, mix, run) => ({ 'view-lst': lst, 'view-t3': t3, 'view-obj': obj, 'view-mix': mix, 'run-panel': run });

test('the interleaved view stands in place of the other three, which come back as they were', () => {
  const cases = [
    [boxes(true, true, true, false, true), boxes(true, true, true, false, true)],
    [boxes(true, true, true, true, true), boxes(false, false, false, true, true)],
    [boxes(true, false, true, true, false), boxes(false, false, false, true, false)],
    [boxes(true, false, true, false, false), boxes(true, false, true, false, false)],
    [boxes(false, false, false, false, false), boxes(false, false, false, false, false)],
  ];
  for (const [ticked, shown] of cases) assert.deepEqual(shownPanes(ticked), shown, JSON.stringify(ticked));
});

test('one splitter between each two columns in sight', () => {
  const columns = (e, o, r) => [{ id: 'e', shown: e }, { id: 'o', shown: o }, { id: 'r', shown: r }];
  const cases = [
    [columns(true, true, true), [['e', 'o'], ['o', 'r']]],
    [columns(true, false, true), [null, ['e', 'r']]],
    [columns(true, true, false), [['e', 'o'], null]],
    [columns(false, true, true), [null, ['o', 'r']]],
    [columns(true, false, false), [null, null]],
    [columns(false, false, false), [null, null]],
  ];
  for (const [cols, pairs] of cases) assert.deepEqual(splitterPairs(cols), pairs, JSON.stringify(cols));
});

test('the outputs take the width left over, else the run panel, else the editor', () => {
  const shown = (o, r) => ({ 'source-pane': true, outputs: o, 'run-panel': r });
  assert.equal(fillColumn(shown(true, true)), 'outputs');
  assert.equal(fillColumn(shown(true, false)), 'outputs');
  assert.equal(fillColumn(shown(false, true)), 'run-panel');
  assert.equal(fillColumn(shown(false, false)), 'source-pane');
});

test('a splitter leaves each side its least width', () => {
  // 1000 px in all, 200 px of other columns, at least 320 px each: the
  // column sized goes from 320 to 1000 - 200 - 320 = 480 px.
  const cases = [[400, 0.4], [100, 0.32], [320, 0.32], [480, 0.48], [900, 0.48]];
  for (const [width, share] of cases) assert.equal(clampShare(width, 1000, 200, 320), share, `${width}`);
  // Too little room for both: the column sized keeps its least width.
  assert.equal(clampShare(500, 600, 200, 320), 320 / 600);
});
