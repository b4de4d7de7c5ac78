// The lessons in the page: the Lessons menu in the header, the lesson's
// text in its pane beside the editor, previous and next, the lesson's
// program loaded into the editor with its lines marked, and a Check button
// per task. A check judges the page's own compile of the editor's program
// (window.explorer.result) and both machines run to the end
// (window.explorer.runToEnd) with the checks of lessons.js, and says in
// words what passed or not.
//
// The learner's progress (the tasks passed and the last lesson opened)
// stays in localStorage. The address holds the open lesson as
// "lesson=ID" beside the page's other fields; a lesson opened from the
// menu also sets the run view's "step=" to the lesson's run moment and
// "compile=N" to its compile moment (the compile view shown at step N),
// so that the address opens the lesson at that moment.
//
// ctx: $ (element by id), page (main.js: load, markSource, current),
// lessons (the parsed lessons in order, from the build).
import { checkTask, lessonSteps } from './lessons.js';
import { markdownHtml, inlineHtml } from './lesson_text.js';
import { linkFields, writeLink, readLink } from './link.js';
import { escapeHtml } from './html.js';

const storageKey = 'compile-explorer.lessons';
const markClass = 'cm-lesson';

const css = `
#lesson-pane { overflow: auto; }
#lesson-pane .lesson-head { display: flex; align-items: stretch; background: var(--panel); border-bottom: 1px solid var(--border); }
#lesson-pane .lesson-head h2 { flex: 1; border: 0; }
#lesson-pane .lesson-head button { border: 0; background: transparent; }
#lesson-pane .lesson-body, #lesson-pane .lesson-tasks, #lesson-pane nav { padding: 0 0.8em; }
#lesson-pane .lesson-body pre { background: var(--panel); padding: 0.3em 0.5em; overflow: auto; }
#lesson-pane code { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
#lesson-pane .lesson-task { border: 1px solid var(--border); border-radius: 4px; padding: 0.3em 0.6em; margin: 0.5em 0; }
#lesson-pane .lesson-task h3 { font-size: 1em; margin: 0.2em 0; }
#lesson-pane .verdict.passed { color: var(--num); }
#lesson-pane .verdict.failed { color: var(--error); }
#lesson-pane nav { display: flex; flex-wrap: wrap; gap: 0.5em; margin: 0.6em 0; }
.cm-line.cm-lesson { box-shadow: inset 4px 0 0 var(--cursor); }
`;

// {passed: [task ids], last: lesson id or null}, whatever the storage holds.
export function readProgress(storage) {
  try {
    const value = JSON.parse(storage.getItem(storageKey) || '{}');
    return {
      passed: Array.isArray(value.passed) ? value.passed.filter(id => typeof id === 'string') : [],
      last: typeof value.last === 'string' ? value.last : null,
    };
  } catch {
    return { passed: [], last: null };
  }
}

function writeProgress(storage, progress) {
  try {
    storage.setItem(storageKey, JSON.stringify(progress));
  } catch {
    // storage refused (full, or off): the progress lasts as long as the page
  }
}

// The lesson id of an address fragment, null for none.
export function lessonOfLink(hash) {
  const field = linkFields(hash).find(f => f.startsWith('lesson='));
  return field ? decodeURIComponent(field.slice('lesson='.length)) : null;
}

// The fragment with its lesson field set to id (null drops it).
export function withLesson(hash, id) {
  const rest = linkFields(hash).filter(f => !f.startsWith('lesson='));
  return writeLink('#' + [...rest, ...(id ? [`lesson=${encodeURIComponent(id)}`] : [])].join('&'), {});
}

// The compile view's step of an address fragment, null for none.
export function compileOfLink(hash) {
  const field = linkFields(hash).find(f => f.startsWith('compile='));
  const value = field?.slice('compile='.length);
  return value && /^\d+$/.test(value) ? Number(value) : null;
}

// The fragment with its compile field set to step (null drops it).
export function withCompile(hash, step) {
  const rest = linkFields(hash).filter(f => !f.startsWith('compile='));
  return writeLink('#' + [...rest, ...(step === null ? [] : [`compile=${step}`])].join('&'), {});
}

// Shows the compile view (its box ticked, as a click would) at a step.
function showCompileAt(step) {
  const box = document.querySelector('[data-toggle="compile-pane"]');
  if (box && !box.checked) {
    box.checked = true;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }
  window.explorer.compileView?.seek(step);
}

// Mounts the menu and the pane. Returns {initialProgram}: the program of
// the lesson that the address opens when it holds no code of its own
// (null otherwise), for the page's first load.
export function mountLessons({ $, page, lessons }) {
  const storage = globalThis.localStorage;
  const progress = readProgress(storage);
  const menu = $('lessons');
  const pane = $('lesson-pane');
  const style = document.createElement('style');
  style.textContent = css;
  document.head.append(style);

  let current = null;
  const passed = new Set(progress.passed);
  const done = lesson => lesson.tasks.every(t => passed.has(t.id));
  const save = () => writeProgress(storage, { passed: [...passed], last: current?.id ?? progress.last });

  function fillMenu() {
    const chosen = menu.value;
    menu.replaceChildren(new Option('choose…', ''));
    const last = current ? null : progress.last;
    lessons.forEach((l, i) => menu.add(new Option(`${i + 1}. ${l.title}${done(l) ? ' ✓' : ''}${l.id === last ? ' (last opened)' : ''}`, l.id)));
    menu.value = chosen;
  }

  function taskHtml(task, n) {
    return `<div class="lesson-task" data-task="${escapeHtml(task.id)}">
<h3>Task ${n}${passed.has(task.id) ? ' <span class="done">(passed before)</span>' : ''}</h3>
<p>${inlineHtml(task.text)}</p>
<button type="button" data-check="${escapeHtml(task.id)}">Check</button>
<p class="verdict" aria-live="polite"></p>
</div>`;
  }

  function render(lesson) {
    const i = lessons.indexOf(lesson);
    pane.innerHTML = `<div class="lesson-head"><h2>Lesson ${i + 1} of ${lessons.length}: ${escapeHtml(lesson.title)}</h2>
<button type="button" data-go="close" aria-label="Close the lesson">×</button></div>
<div class="lesson-body">${markdownHtml(lesson.text)}</div>
<div class="lesson-tasks">${lesson.tasks.map((t, n) => taskHtml(t, n + 1)).join('\n')}</div>
<nav aria-label="Lessons">
<button type="button" data-go="previous"${i === 0 ? ' disabled' : ''}>← Previous lesson</button>
<button type="button" data-go="reload">Load the lesson's program again</button>
<button type="button" data-go="next"${i === lessons.length - 1 ? ' disabled' : ''}>Next lesson →</button>
</nav>`;
  }

  function loadProgram(lesson) {
    page.load(lesson.program);
    page.markSource(markClass, lesson.moments.mark, lesson.moments.mark.length > 0);
  }

  // Opens a lesson: its text in the pane; with load, its program in the
  // editor and the run and compile views at its moments.
  function open(id, { load }) {
    const lesson = lessons.find(l => l.id === id);
    if (!lesson) return false;
    current = lesson;
    render(lesson);
    pane.hidden = false;
    save();
    fillMenu();
    menu.value = lesson.id;
    history.replaceState(null, '', withLesson(location.hash, lesson.id));
    if (load) {
      loadProgram(lesson);
      const steps = lesson.moments.run;
      history.replaceState(null, '', writeLink(location.hash, { steps }));
      if (steps) window.explorer.run?.control?.('seek', { t3: steps[0], icode: steps[1] });
      const step = lesson.moments.compile;
      history.replaceState(null, '', withCompile(location.hash, step));
      if (step !== null) showCompileAt(step);
    }
    return true;
  }

  function close() {
    current = null;
    pane.hidden = true;
    pane.replaceChildren();
    menu.value = '';
    page.markSource(markClass, []);
    history.replaceState(null, '', withLesson(location.hash, null));
  }

  async function check(task, box) {
    const verdict = box.querySelector('.verdict');
    const button = box.querySelector('button');
    button.disabled = true;
    verdict.className = 'verdict';
    verdict.textContent = 'Checking: compiling and running both machines…';
    let outcome;
    try {
      const result = page.current();
      const compile = { status: result.status, stdout: result.stdout, lst: result.files.lst, t3: result.files.t3 };
      let runs = null;
      if (result.files.t3 !== null || result.files.out !== null) runs = await window.explorer.runToEnd(lessonSteps);
      outcome = { compile, runs };
    } catch (error) {
      verdict.className = 'verdict failed';
      verdict.textContent = `The check could not run: ${error.message}`;
      button.disabled = false;
      return;
    }
    const { passed: ok, results } = checkTask(task, outcome);
    const said = (ok ? results : results.filter(r => !r.passed)).map(r => r.says).join(' ');
    verdict.className = `verdict ${ok ? 'passed' : 'failed'}`;
    verdict.textContent = `${ok ? 'Passed.' : 'Not yet.'} ${said}`;
    if (ok && !passed.has(task.id)) {
      passed.add(task.id);
      save();
      fillMenu();
    }
    button.disabled = false;
  }

  pane.addEventListener('click', event => {
    const checkButton = event.target.closest('button[data-check]');
    if (checkButton && current) {
      const task = current.tasks.find(t => t.id === checkButton.dataset.check);
      if (task) check(task, checkButton.closest('.lesson-task'));
      return;
    }
    const go = event.target.closest('button[data-go]')?.dataset.go;
    if (!go || !current) return;
    const i = lessons.indexOf(current);
    if (go === 'close') close();
    else if (go === 'reload') loadProgram(current);
    else if (go === 'previous' && i > 0) open(lessons[i - 1].id, { load: true });
    else if (go === 'next' && i < lessons.length - 1) open(lessons[i + 1].id, { load: true });
  });
  menu.addEventListener('change', () => {
    if (menu.value) open(menu.value, { load: true });
    else close();
  });
  window.addEventListener('hashchange', () => {
    const id = lessonOfLink(location.hash);
    if (id && id !== current?.id) open(id, { load: readLink(location.hash).code === null });
  });

  fillMenu();
  window.explorer.lessons = lessons.map(({ id, title }) => ({ id, title }));
  window.explorer.progress = () => readProgress(storage);

  // The address's lesson, opened as the page starts; its program only
  // when the address brings no code, and its marks after the first compile.
  // The compile view opens at the address's compile step, or else at the
  // lesson's compile moment when the program is the lesson's own; both
  // once the page's views are mounted.
  const linked = lessonOfLink(location.hash);
  const linkedStep = compileOfLink(location.hash);
  const atStart = fn => queueMicrotask(fn);
  if (linked && open(linked, { load: false })) {
    const own = readLink(location.hash).code === null;
    atStart(() => page.markSource(markClass, current?.moments.mark ?? [], own));
    const step = linkedStep ?? (own ? current.moments.compile : null);
    if (step !== null) atStart(() => showCompileAt(step));
    return { initialProgram: own ? current.program : null };
  }
  if (linkedStep !== null) atStart(() => showCompileAt(linkedStep));
  return { initialProgram: null };
}
