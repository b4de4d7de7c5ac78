// The compiler's mark in the editor: a caret-like bar where a missing
// token was expected, or an underline under the token the lexer refused,
// each with its words as the title. One decoration set, replaced on every
// compile and mapped through edits in between.
import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';

const setMark = StateEffect.define();

class ExpectedHere extends WidgetType {
  constructor(text) {
    super();
    this.text = text;
  }

  eq(other) {
    return other.text === this.text;
  }

  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-expected-here';
    span.title = this.text;
    span.setAttribute('aria-label', this.text);
    span.setAttribute('role', 'img');
    return span;
  }

  ignoreEvent() {
    return false;
  }
}

export const errorMarkField = StateField.define({
  create: () => Decoration.none,
  update(decorations, tr) {
    decorations = decorations.map(tr.changes);
    for (const e of tr.effects) if (e.is(setMark)) decorations = e.value;
    return decorations;
  },
  provide: field => EditorView.decorations.from(field),
});

// The effect that shows `mark` ({line, column, text} of mark_words.js, or
// null) of the compiler's errorMark (its kind and length) in the editor
// `view`, to dispatch with the rest of a compile's marks in one update.
export function errorMarkEffect(view, mark, errorMark) {
  let set = Decoration.none;
  const doc = view.state.doc;
  if (mark && mark.line >= 1 && mark.line <= doc.lines) {
    const line = doc.line(mark.line);
    const from = Math.min(line.from + Math.max(0, mark.column - 1), line.to);
    if (errorMark.kind === 'atToken') {
      const to = Math.min(from + Math.max(1, errorMark.length), doc.length);
      set = to > from
        ? Decoration.set([Decoration.mark({ class: 'cm-refused-token', attributes: { title: mark.text } }).range(from, to)])
        : Decoration.set([Decoration.widget({ widget: new ExpectedHere(mark.text), side: 1 }).range(from)]);
    } else {
      set = Decoration.set([Decoration.widget({ widget: new ExpectedHere(mark.text), side: 1 }).range(from)]);
    }
  }
  return setMark.of(set);
}
