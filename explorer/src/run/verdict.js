// The notice over the run view: whether the two machines print the same
// when each runs to its end and, when they do not, where their outputs part
// and which known shapes of program (shapes.js) explain it, each linked to
// its explanation below.
import { firstDifference, shapes, shapesOf } from './shapes.js';
import { escapeHtml } from '../html.js';

const visible = text => text.replace(/\r\n/g, '↵').replace(/\r/g, '␍').replace(/\n/g, '␊');

export function shapesHtml() {
  return Object.entries(shapes).map(([key, s]) =>
    `<details id="run-shape-${key}" data-shape-text="${key}"><summary>${escapeHtml(s.title)}</summary><p>${escapeHtml(s.text)}</p></details>`).join('');
}

// Fills `notice` from the runs' results; `explanations` holds shapesHtml().
export function showVerdict(notice, explanations, source, compile, results) {
  const diff = firstDifference(results.t3.output, results.icode.output);
  const sameStatus = results.t3.status === results.icode.status;
  notice.hidden = false;
  explanations.hidden = true;
  if (!diff) {
    notice.className = 'run-notice agree';
    notice.innerHTML = `Both machines print the same (${results.t3.output.length} bytes)` +
      (sameStatus ? ` and end with status ${results.t3.status}.` : `; the target ends with status ${results.t3.status}, the icode machine with ${results.icode.status}.`);
    return;
  }
  const found = shapesOf(source, compile, results);
  notice.className = 'run-notice disagree';
  notice.innerHTML = `<b>The machines disagree:</b> their outputs differ from byte ${diff.at}.` +
    `<div class="diff"><div>target: <code data-diff="t3">${escapeHtml(visible(diff.t3))}</code></div>` +
    `<div>icode: <code data-diff="icode">${escapeHtml(visible(diff.icode))}</code></div></div>` +
    (found.length
      ? `<div>This program has ${found.length > 1 ? 'shapes' : 'a shape'} where the generated code differs on purpose: ` +
        found.map(k => `<a href="#run-shape-${k}" data-shape="${k}">${escapeHtml(shapes[k].title)}</a>`).join(', ') + '.</div>'
      : '<div>None of the known shapes of the generated code explains it.</div>');
  for (const a of notice.querySelectorAll('a[data-shape]')) {
    a.addEventListener('click', event => {
      event.preventDefault();
      explanations.hidden = false;
      const details = explanations.querySelector(`#run-shape-${a.dataset.shape}`);
      details.open = true;
      details.scrollIntoView({ block: 'nearest' });
    });
  }
}
