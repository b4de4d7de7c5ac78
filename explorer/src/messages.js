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
    // What stays the same from one compile to the next (most keys) is
    // left as it is, so that the page lays out only what changed.
    text($('status'), `status ${raw.status}`);
    const statusClass = raw.status === 0 ? 'ok' : 'failed';
    if ($('status').className !== statusClass) $('status').className = statusClass;
    text($('stdout'), raw.stdout);
    hide($('stdout'), raw.stdout.length === 0);
    const explanation = explain(raw.stdout);
    text($('explanation'), explanation);
    hide($('explanation'), !explanation);
    text($('mark-words'), mark ? mark.text : '');
    hide($('mark-words'), !mark);
    const problemLines = new Set();
    const problemItems = raw.problems.map(p => {
      const line = sourceLineOf(raw, p.position);
      if (line) problemLines.add(line);
      return `${line ? `line ${line}` : `position ${p.position}`}: ${p.text} — ${problemWords[p.text] || ''}`;
    });
    items($('problems'), problemItems);
    hide($('problems'), raw.problems.length === 0);
    const list = $('notes-list');
    this.notes = notes(source, raw);
    items(list, this.notes.map(n => (n.line ? `line ${n.line}: ${n.text}` : n.text)));
    hide($('notes'), list.children.length === 0);
    this.announcer.say(summary(raw));
    return problemLines;
  }
}

function text(element, value) {
  if (element.textContent !== value) element.textContent = value;
}

function hide(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}

// A list of these texts, one item each.
function items(list, texts) {
  const now = [...list.children];
  if (now.length === texts.length && now.every((li, i) => li.textContent === texts[i])) return;
  list.replaceChildren(...texts.map(item));
}

function item(text) {
  const li = document.createElement('li');
  li.textContent = text;
  return li;
}
