// The messages under the editor: the compiler's status and what it
// printed (its fatal message, with an explanation in plain words), the
// code generator's problems by source line, and the learner's notes that
// the page adds from reading the result (explain.js).
import { explain, notes, problemWords } from './explain.js';
import { sourceLineOf } from './view_lines.js';

// Every element by its id in the page.
export class Messages {
  constructor(elementOf) {
    this.$ = elementOf;
  }

  // A line in place of the status, for a compile that did not finish.
  failed(text) {
    this.$('status').textContent = text;
    this.$('status').className = 'failed';
  }

  // Shows the messages of a result; returns the source lines of its
  // problems.
  show(raw, source) {
    const $ = this.$;
    $('status').textContent = `status ${raw.status}`;
    $('status').className = raw.status === 0 ? 'ok' : 'failed';
    $('stdout').textContent = raw.stdout;
    $('stdout').hidden = raw.stdout.length === 0;
    const explanation = explain(raw.stdout);
    $('explanation').textContent = explanation;
    $('explanation').hidden = !explanation;
    const problems = $('problems');
    problems.replaceChildren();
    const problemLines = new Set();
    for (const p of raw.problems) {
      const line = sourceLineOf(raw, p.position);
      if (line) problemLines.add(line);
      problems.append(item(`${line ? `line ${line}` : `position ${p.position}`}: ${p.text} — ${problemWords[p.text] || ''}`));
    }
    problems.hidden = raw.problems.length === 0;
    const list = $('notes-list');
    list.replaceChildren(...notes(source, raw).map(n => item(n.line ? `line ${n.line}: ${n.text}` : n.text)));
    $('notes').hidden = list.children.length === 0;
    return problemLines;
  }
}

function item(text) {
  const li = document.createElement('li');
  li.textContent = text;
  return li;
}
