// The source editor: CodeMirror with the language's tokens coloured, and
// whole-line classes that the page sets from outside (the colours of the
// source lines, the error, problems, highlight and the run panel's marks).
// Line classes come from a function of the line number, replaced on
// each setLineClasses, drawn for the lines in sight. The editor tells
// its owner when the text changes, when the keyboard's cursor moves onto
// a line (not while typing), and when the mouse moves over a line or
// leaves the text.
import { EditorView, basicSetup } from 'codemirror';
import { EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import { language } from './lang.js';
import { foldLineEnds } from './source_text.js';

// The line classes: a function of the line number, set from outside, of
// which only the lines in sight are made into decorations (a source of
// thousands of lines costs no more per compile than a screenful). Edits
// until the next setLineClasses move the decorations made with the text;
// lines that come into sight meanwhile get theirs with the next set.
const setLines = StateEffect.define();
const linesEdited = StateField.define({
  create: () => false,
  update(edited, tr) {
    if (tr.effects.some(e => e.is(setLines))) return false;
    return edited || tr.docChanged;
  },
});

function lineDecorations(view, classesOf) {
  const builder = new RangeSetBuilder();
  if (!classesOf) return builder.finish();
  const doc = view.state.doc;
  let next = 1;  // visible ranges may share a line
  for (const { from, to } of view.visibleRanges) {
    const last = doc.lineAt(to).number;
    for (let n = Math.max(next, doc.lineAt(from).number); n <= last; ++n) {
      const classes = classesOf(n);
      if (classes.length) {
        const at = doc.line(n).from;
        builder.add(at, at, Decoration.line({ class: classes.join(' ') }));
      }
    }
    next = last + 1;
  }
  return builder.finish();
}

const lineClasses = ViewPlugin.fromClass(class {
  constructor(view) {
    this.classesOf = null;
    this.decorations = Decoration.none;
  }

  update(update) {
    let set = false;
    for (const tr of update.transactions) {
      for (const e of tr.effects) {
        if (e.is(setLines)) {
          this.classesOf = e.value;
          set = true;
        }
      }
    }
    if (set || (update.viewportChanged && !update.state.field(linesEdited))) {
      this.decorations = lineDecorations(update.view, this.classesOf);
    } else if (update.docChanged) {
      this.decorations = this.decorations.map(update.changes);
    }
  }
}, { decorations: plugin => plugin.decorations });

const highlightStyle = HighlightStyle.define([
  { tag: tags.keyword, class: 'tok-keyword' },
  { tag: tags.number, class: 'tok-number' },
  { tag: tags.string, class: 'tok-string' },
  { tag: tags.comment, class: 'tok-comment' },
  { tag: tags.function(tags.variableName), class: 'tok-function' },
  { tag: tags.variableName, class: 'tok-name' },
  { tag: tags.operator, class: 'tok-operator' },
]);

// on: {change(), cursorLine(n), hoverLine(n), leave()}; extensions: more
// of the editor's own (the breakpoints, for one).
export function createEditor(parent, on, extensions = []) {
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        basicSetup, language, syntaxHighlighting(highlightStyle), linesEdited, lineClasses,
        // Only "\n" ends a line, so that a lone CR stays in the source as
        // it came; a CR LF pair, which the compiler reads as one line end,
        // comes into the editor as "\n" (source_text.js folds opened
        // files and links, this filter pasted text).
        EditorState.lineSeparator.of('\n'),
        EditorView.clipboardInputFilter.of(text => foldLineEnds(text)),
        EditorView.updateListener.of(update => {
          if (update.docChanged) on.change();
          if (update.selectionSet && !update.docChanged && update.view.hasFocus) {
            on.cursorLine(update.state.doc.lineAt(update.state.selection.main.head).number);
          }
        }),
        // A tab stop of its own, which tells checkers that its scroller can
        // be scrolled from the keyboard.
        EditorView.contentAttributes.of({ 'aria-label': 'Source', tabindex: '0' }),
        extensions,
      ],
    }),
  });
  view.contentDOM.addEventListener('mousemove', event => {
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    if (pos !== null) on.hoverLine(view.state.doc.lineAt(pos).number);
  });
  view.contentDOM.addEventListener('mouseleave', () => on.leave());
  return view;
}

// Sets the class of every line: classesOf(n) gives the classes of line n
// (called for the lines in sight, now and as the editor scrolls, until
// the next call). `effects`: more of the editor's, in the same update.
export function setLineClasses(view, classesOf, effects = []) {
  view.dispatch({ effects: [setLines.of(classesOf), ...effects] });
}

// Scrolls line n into sight (when the text has it).
export function scrollToLine(view, n) {
  if (n >= 1 && n <= view.state.doc.lines) {
    view.dispatch({ effects: EditorView.scrollIntoView(view.state.doc.line(n).from, { y: 'nearest' }) });
  }
}

export function replaceText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}
