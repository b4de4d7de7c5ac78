// The exercise pane (data-pane="exercise", above the editor): an exercise
// opened from a file (the header's "Exercise…" button) or from the address
// (#exercise=, base64url of its JSON's bytes); its title and task, its
// cases, and a Check button that runs the checker (checker.js) on the
// editor's bytes and shows each case passed or failed on each machine.
// A hidden case shows only its name and whether it passed: the checker
// gives the page nothing more of it.
import { announce } from '../announce.js';
import { loadChecker } from './checker.js';
import { bytesOfText, exerciseOfLink, withExerciseLink, machineWords, summary } from './answer.js';

const machines = [['t3', 'target machine (t3)'], ['icode', 'icode machine']];

// Bytes shown as text: UTF-8 where they are, any other byte as itself.
function shownBytes(text) {
  return new TextDecoder().decode(bytesOfText(text));
}

function element(tag, props = {}, ...children) {
  const el = document.createElement(tag);
  Object.assign(el, props);
  el.append(...children);
  return el;
}

// pane: the pane's element; fileInput: the header's file input; load(source):
// puts a starter into the editor; source(): the editor's bytes, one
// character per byte; hash: the address's fragment as the page was opened
// (before the page wrote its code into it).
export function mountExercise({ pane, fileInput, load, source, hash }) {
  let current = null;  // the opened exercise's bytes
  // Its summary is announced (announce.js), not the whole list.
  const results = element('div', { className: 'exercise-results' });

  const show = (...children) => {
    pane.replaceChildren(...children);
    pane.hidden = false;
  };

  const caseList = cases => element('ul', { className: 'exercise-cases' }, ...cases.map(c => {
    if (c.hidden) return element('li', {}, `${c.name} (hidden: only whether it passed is shown)`);
    return element('li', {}, element('details', {},
      element('summary', {}, c.name),
      element('div', { className: 'label' }, 'The checker adds this to your program:'),
      element('pre', {}, shownBytes(c.main)),
      element('div', { className: 'label' }, 'Both machines must print:'),
      element('pre', {}, shownBytes(c.output))));
  }));

  const showResult = raw => {
    if (raw.error !== undefined) {
      results.replaceChildren(element('p', { className: 'exercise-broken' }, `This exercise is broken: ${raw.error}`));
      announce('This exercise is broken.');
      return;
    }
    const head = element('p', { className: raw.passed ? 'exercise-passed' : 'exercise-failed' }, summary(raw));
    const list = element('ul', { className: 'exercise-outcome' });
    if (!raw.reason) {
      for (const c of raw.cases) {
        const item = element('li', { className: c.passed ? 'passed' : 'failed' });
        item.dataset.case = c.name;
        item.append(element('b', {}, `${c.passed ? '✓ passed' : '✗ failed'}: ${c.name}`));
        if (!c.passed && c.failure) item.append(element('div', {}, c.failure));
        const runs = element('ul', { className: 'exercise-machines' });
        for (const [key, name] of machines) runs.append(element('li', {}, `${name}: ${machineWords(c[key])}`));
        item.append(runs);
        list.append(item);
      }
    }
    results.replaceChildren(head, list);
    head.scrollIntoView({ block: 'nearest' });
    announce(summary(raw));
  };

  const check = async () => {
    if (!current) return;
    const exercise = current;
    results.replaceChildren(element('p', {}, 'Checking…'));
    const checker = await loadChecker();
    // A frame to show "Checking…" before the check holds the page.
    await new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve)));
    if (exercise !== current) return;
    showResult(checker.check(exercise, bytesOfText(source())));
  };

  // Opens an exercise's bytes; its starter goes into the editor unless
  // keepCode. Resolves to the checker's reading of it.
  const open = async (bytes, { keepCode = false } = {}) => {
    current = bytes;
    show(element('p', {}, 'Opening the exercise…'));
    let raw;
    try {
      raw = (await loadChecker()).open(bytes);
    } catch (error) {
      show(element('h2', {}, 'Exercise'), element('p', { className: 'exercise-broken' }, `The checker cannot be loaded: ${error.message}`));
      return null;
    }
    if (bytes !== current) return raw;
    if (raw.error !== undefined) {
      show(element('h2', {}, 'Exercise'), element('p', { className: 'exercise-broken' }, `This exercise is broken: ${raw.error}`));
      announce('This exercise is broken.');
      return raw;
    }
    const button = element('button', { className: 'exercise-check', type: 'button' }, 'Check');
    button.addEventListener('click', check);
    results.replaceChildren();
    show(element('h2', {}, `Exercise: ${raw.title}`),
      element('p', { className: 'exercise-text' }, raw.text),
      element('div', { className: 'label' }, 'Cases:'), caseList(raw.cases),
      element('div', { className: 'exercise-actions' }, button, element('span', { className: 'label' }, ' runs each case with your program on both machines')),
      results);
    if (!keepCode) load(raw.starter);
    announce(`Exercise opened: ${raw.title}`);
    return raw;
  };

  fileInput.addEventListener('change', async () => {
    const file = fileInput.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    fileInput.value = '';
    history.replaceState(null, '', withExerciseLink(location.hash, bytes));
    open(bytes);
  });

  const fromLink = fragment => {
    const bytes = exerciseOfLink(fragment);
    if (bytes === null || (current && bytes.length === current.length && bytes.every((b, i) => b === current[i]))) return;
    // A link with code too keeps that code in the editor.
    open(bytes, { keepCode: /(^#|&)code=/.test(fragment) });
  };
  window.addEventListener('hashchange', () => fromLink(location.hash));
  fromLink(hash);
  return { open, check };
}
