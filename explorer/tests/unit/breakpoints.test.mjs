// Breakpoints in the editor's state: set, toggled, and carried through
// edits. The editor's state needs no page; `view` here is the least of a
// view that the commands use (its state, and dispatch).
import { test } from 'node:test';
import assert from 'node:assert/strict';

let cm = null;
try {
  const { EditorState } = await import('@codemirror/state');
  const bp = await import('../../src/breakpoints.js');
  cm = { EditorState, ...bp };
} catch (error) {
  cm = { missing: `the CodeMirror packages are not installed (npm ci in explorer/): ${error.message}` };
}
const skip = cm.missing || false;

// Lines 1 to 5: "a1" ... "a5".
const text = 'a1\na2\na3\na4\na5';

function editor(doc = text, lines = []) {
  const view = {
    state: cm.EditorState.create({ doc, extensions: [cm.breakpoints()] }),
    dispatch(transaction) { this.state = this.state.update(transaction).state; },
  };
  cm.setBreakpoints(view, lines);
  return view;
}

test('set and toggled: sorted, once each, only lines of the text', { skip }, () => {
  const view = editor();
  assert.deepEqual(cm.breakpointLines(view.state), []);
  cm.setBreakpoints(view, [4, 2, 4, 0, 6, 1.5]);
  assert.deepEqual(cm.breakpointLines(view.state), [2, 4]);
  assert.equal(cm.toggleBreakpoint(view, 3), true);
  assert.deepEqual(cm.breakpointLines(view.state), [2, 3, 4]);
  assert.equal(cm.toggleBreakpoint(view, 2), true);
  assert.deepEqual(cm.breakpointLines(view.state), [3, 4]);
  for (const outside of [0, 6, -1]) assert.equal(cm.toggleBreakpoint(view, outside), false);
  assert.deepEqual(cm.breakpointLines(view.state), [3, 4]);
});

test('a state without the extension has no breakpoints', { skip }, () => {
  assert.deepEqual(cm.breakpointLines(cm.EditorState.create({ doc: text })), []);
});

test('an edit elsewhere keeps the same list', { skip }, () => {
  const view = editor(text, [2]);
  const before = cm.breakpointLines(view.state);
  view.dispatch({ changes: { from: text.length, insert: 'x' } });
  assert.equal(cm.breakpointLines(view.state), before);
});

// Offsets in `text`: line n starts at 3 * (n - 1) and ends at 3 * n - 1.
const start = n => 3 * (n - 1);
const end = n => 3 * n - 1;

test('breakpoints follow their lines through edits', { skip }, () => {
  const cases = [
    // [what, breakpoints, change, breakpoints after]
    ['a line inserted above', [3], { from: start(1), insert: 'new\n' }, [4]],
    ['a line break typed at its start', [3], { from: start(3), insert: '\n' }, [4]],
    ['a line break typed at the end of the line above', [3], { from: end(2), insert: '\n' }, [4]],
    ['a line break typed within the line', [3], { from: start(3) + 1, insert: '\n' }, [3]],
    ['text typed at its start', [3], { from: start(3), insert: 'xx' }, [3]],
    ['its first character deleted', [3], { from: start(3), to: start(3) + 1 }, [3]],
    ['the line above deleted', [3], { from: start(2), to: start(3) }, [2]],
    ['its line deleted with its line end', [2, 3, 4], { from: start(3), to: start(4) }, [2, 3]],
    ['its line and the line end before it deleted', [3], { from: end(2), to: end(3) }, []],
    // Line 3 empty: "a1\na2\n\na4", line 3 at offset 6.
    ['an empty line deleted by Backspace at its start (or Delete above it)', [3], { from: 5, to: 6 }, [], 'a1\na2\n\na4'],
    ['an empty line deleted by Delete on it', [3], { from: 6, to: 7 }, [], 'a1\na2\n\na4'],
    ['joined to the line above (Backspace at its start)', [3], { from: end(2), to: start(3) }, [2]],
    ['the line below joined to it (Delete at its end)', [3, 4], { from: end(3), to: start(4) }, [3]],
    ['the last line deleted with the line end before it', [4, 5], { from: end(4), to: end(5) }, [4]],
    ['its text deleted, the line end kept', [3], { from: start(3), to: end(3) }, [3]],
    ['lines 2 to 4 replaced by one', [1, 2, 3, 4, 5], { from: start(2), to: start(5), insert: 'b\n' }, [1, 3]],
    ['the whole text replaced', [1, 3, 5], { from: 0, to: text.length, insert: 'main() {}\n' }, []],
    ['a text of one line replaced', [1], { from: 0, to: 2, insert: 'b' }, [], 'a1'],
    ['text typed into a text of one line', [1], { from: 2, insert: 'b' }, [1], 'a1'],
  ];
  for (const [what, lines, changes, want, doc = text] of cases) {
    const view = editor(doc, lines);
    view.dispatch({ changes });
    assert.deepEqual(cm.breakpointLines(view.state), want, what);
  }
});

test('a toggle after an edit counts lines of the new text', { skip }, () => {
  const view = editor(text, [5]);
  view.dispatch({ changes: { from: 0, insert: 'new\n' } });
  assert.deepEqual(cm.breakpointLines(view.state), [6]);
  cm.toggleBreakpoint(view, 6);
  assert.deepEqual(cm.breakpointLines(view.state), []);
});

test('the listener facet is part of the state', { skip }, () => {
  const heard = () => {};
  const state = cm.EditorState.create({ doc: text, extensions: [cm.breakpoints(), cm.breakpointListener.of(heard)] });
  assert.deepEqual(state.facet(cm.breakpointListener), [heard]);
});
