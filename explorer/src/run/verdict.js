// The notice over the run view: the verdict on the two machines each run
// to its end (ending.js) in words — whether they print the same, where
// their outputs part, how each ended — and, when they part or one fails,
// the known shapes of program (shapes.js) that explain it, each linked to
// its explanation below.
import { verdictOf } from './ending.js';
import { shapes, shapesOf } from './shapes.js';
import { escapeHtml } from '../html.js';

const visible = text => text.replace(/\r\n/g, '↵').replace(/\r/g, '␍').replace(/\n/g, '␊');

export function shapesHtml() {
  return Object.entries(shapes).map(([key, s]) =>
    `<details id="run-shape-${key}" data-shape-text="${key}"><summary>${escapeHtml(s.title)}</summary><p>${escapeHtml(s.text)}</p></details>`).join('');
}

const noticeClass = { same: 'agree', differ: 'disagree', endless: 'failed', error: 'failed' };

// Fills `notice` from the runs' results; `explanations` holds shapesHtml().
// Answers the verdict: {kind, text}, text the notice's words on it.
export function showVerdict(notice, explanations, source, compile, results) {
  const verdict = verdictOf(results);
  notice.hidden = false;
  explanations.hidden = true;
  notice.className = `run-notice ${noticeClass[verdict.kind]}`;
  notice.dataset.verdict = verdict.kind;
  if (verdict.kind === 'same') {
    notice.innerHTML = escapeHtml(verdict.text);
    return { kind: verdict.kind, text: verdict.text };
  }
  // Shapes explain machines that part, not a failure both share.
  const found = verdict.apart ? shapesOf(source, compile, results) : [];
  const { diff } = verdict;
  notice.innerHTML = (diff
    ? `<b>The machines disagree:</b> ${escapeHtml(verdict.text.replace(/^The machines disagree: /, ''))}` +
      `<div class="diff"><div>target: <code data-diff="t3">${escapeHtml(visible(diff.t3))}</code></div>` +
      `<div>icode: <code data-diff="icode">${escapeHtml(visible(diff.icode))}</code></div></div>`
    : escapeHtml(verdict.text)) +
    (found.length
      ? `<div>This program has ${found.length > 1 ? 'shapes' : 'a shape'} where the generated code differs on purpose: ` +
        found.map(k => `<a href="#run-shape-${k}" data-shape="${k}">${escapeHtml(shapes[k].title)}</a>`).join(', ') + '.</div>'
      : diff ? '<div>None of the known shapes of the generated code explains it.</div>' : '');
  for (const a of notice.querySelectorAll('a[data-shape]')) {
    a.addEventListener('click', event => {
      event.preventDefault();
      explanations.hidden = false;
      const details = explanations.querySelector(`#run-shape-${a.dataset.shape}`);
      details.open = true;
      details.scrollIntoView({ block: 'nearest' });
    });
  }
  return { kind: verdict.kind, text: verdict.text };
}
