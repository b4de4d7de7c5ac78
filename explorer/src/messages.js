// The messages under the editor: the compiler's status and what it
// printed (its fatal message, with an explanation in plain words and the
// words of its mark: where to act), the code generator's problems by
// source line, and the learner's notes (the compiler's and the page's,
// explain.js).
import { explain, notes, problemWords } from './explain.js';
import { sourceLineOf } from './view_lines.js';
import { Announcer } from './announce.js';

// How long the outcome of typing must stay the same before it is said.
const quietMs = 700;

// The outcome of a compile in a sentence, for the live region: the
// status, the compiler's message and how many problems the code generator
// found.
export function summary(raw) {
  const message = raw.stdout.split('\n').find(l => l.trim()) || '';
  const count = raw.problems.length;
  return [
    `Compiler status ${raw.status}`,
    message && `: ${message.trim()}`,
    count && `; ${count} code generator problem${count === 1 ? '' : 's'}`,
    '.',
  ].filter(Boolean).join('');
}

// Every element by its id in the page. The region itself is no live
// region (it changes with every key); its outcome is said once it rests.
export class Messages {
  constructor(elementOf, announcer = new Announcer(quietMs)) {
    this.$ = elementOf;
    this.announcer = announcer;
  }

  // A line in place of the status, for a compile that did not finish.
  failed(text) {
    this.$('status').textContent = text;
    this.$('status').className = 'failed';
    this.announcer.say(text);
  }

  // Shows the messages of a result and the words of its mark (mark_words.js,
  // or null); returns the source lines of its problems. The notes shown
  // stay in this.notes.
  show(raw, source, mark = null) {
    const $ = this.$;
    $('status').textContent = `status ${raw.status}`;
    $('status').className = raw.status === 0 ? 'ok' : 'failed';
    $('stdout').textContent = raw.stdout;
    $('stdout').hidden = raw.stdout.length === 0;
    const explanation = explain(raw.stdout);
    $('explanation').textContent = explanation;
    $('explanation').hidden = !explanation;
    $('mark-words').textContent = mark ? mark.text : '';
    $('mark-words').hidden = !mark;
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
    this.notes = notes(source, raw);
    list.replaceChildren(...this.notes.map(n => item(n.line ? `line ${n.line}: ${n.text}` : n.text)));
    $('notes').hidden = list.children.length === 0;
    this.announcer.say(summary(raw));
    return problemLines;
  }
}

function item(text) {
  const li = document.createElement('li');
  li.textContent = text;
  return li;
}
