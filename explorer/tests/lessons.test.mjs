// The lessons in the page, as a learner uses them: a lesson opened from the
// Lessons menu (its text beside the editor, its program in the editor with
// its lines marked, the run view at its moment), a task checked on a wrong
// and then a right answer typed in the editor, the progress after a
// reload, next and previous, a lesson opened by a link, and the compile
// view at a lesson's compile moment.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, root, compiledAfter } from './browser.mjs';
import { markedLines } from './run_helpers.mjs';
import { parseLesson, orderLessons } from '../src/lessons.js';

const dir = path.join(root, 'lessons');
const lessons = orderLessons(fs.readdirSync(dir).filter(f => f.endsWith('.md') && f !== 'README.md')
  .map(f => parseLesson(fs.readFileSync(path.join(dir, f), 'latin1'), f)));
const byId = id => lessons.find(l => l.id === id);

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

const editorText = page => page.evaluate(() => window.explorer.page.editor.state.doc.toString());
const heading = page => page.$eval('#lesson-pane h2', h => h.textContent);
const verdictOf = (page, task) => page.$eval(`[data-task="${task}"] .verdict`, p => p.textContent);

async function check(page, task) {
  await page.click(`[data-check="${task}"]`);
  await page.waitForFunction(t => {
    const p = document.querySelector(`[data-task="${t}"] .verdict`);
    return /^(Passed|Not yet)/.test(p.textContent);
  }, {}, task);
  return verdictOf(page, task);
}

// Replaces the end of line n of the editor: `remove` characters, then `text`.
async function retype(page, n, remove, text) {
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.click(`.cm-content .cm-line:nth-child(${n})`);
  await page.keyboard.press('End');
  for (let i = 0; i < remove; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
  await compiledAfter(page, count);
}

// The run view's steps on both machines once it has stopped.
async function runSteps(page) {
  await page.waitForFunction(() => window.explorer.run?.machines?.t3 && window.explorer.run?.machines?.icode &&
    document.querySelector('.run-panel').dataset.running !== 'true');
  return page.evaluate(() => [window.explorer.run.machines.t3.ticks, window.explorer.run.machines.icode.ticks]);
}

test('the menu lists the lessons in order, and window.explorer.lessons too', async () => {
  const { page, problems } = await openPage(browser);
  assert.deepEqual(await page.evaluate(() => window.explorer.lessons), lessons.map(({ id, title }) => ({ id, title })));
  const options = await page.$$eval('#lessons option', os => os.map(o => o.textContent));
  assert.deepEqual(options, ['choose…', ...lessons.map((l, i) => `${i + 1}. ${l.title}`)]);
  assert.equal(await page.$eval('#lesson-pane', p => p.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a lesson from the menu, a task checked wrong then right, and the progress after a reload', async () => {
  const { page, problems } = await openPage(browser);
  const lesson = byId('if-else');
  await page.select('#lessons', 'if-else');
  await page.waitForFunction(() => !document.querySelector('#lesson-pane').hidden);
  assert.equal(await heading(page), `Lesson 3 of ${lessons.length}: ${lesson.title}`);
  assert.match(await page.$eval('#lesson-pane .lesson-body', b => b.textContent), /fills in the real target/);
  assert.equal(await editorText(page), lesson.program);
  assert.deepEqual(await markedLines(page, 'cm-lesson'), lesson.moments.mark);
  assert.deepEqual(await runSteps(page), lesson.moments.run);
  await page.waitForFunction(() => /step=11,9/.test(location.hash) && /lesson=if-else/.test(location.hash));

  // The lesson's own program prints "large": not yet; n = 4 neither; n = 1 passes.
  assert.match(await check(page, 'small'), /^Not yet\. The target machine printed "large\\r\\n"; the task wants "small\\r\\n"\.$/);
  await retype(page, 2, 2, '4;');
  assert.match(await check(page, 'small'), /^Not yet\./);
  await retype(page, 2, 2, '1;');
  assert.equal(await check(page, 'small'), 'Passed. Both machines printed "small\\r\\n".');
  // The other task judges the listing: the program still has its else.
  assert.match(await check(page, 'no-else'), /^Not yet\. In the listing, Jmp appears once; the task wants it not at all\./);

  // A reload keeps the lesson, the edited program and what was passed.
  const edited = lesson.program.replace('n = 5;', 'n = 1;');
  await page.waitForFunction(code => location.hash.includes(code), {}, `code=${Buffer.from(edited, 'latin1').toString('base64url')}&`);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.explorer?.result);
  assert.equal(await heading(page), `Lesson 3 of ${lessons.length}: ${lesson.title}`);
  assert.equal(await editorText(page), edited);
  assert.match(await page.$eval('[data-task="small"] h3', h => h.textContent), /passed before/);
  assert.doesNotMatch(await page.$eval('[data-task="no-else"] h3', h => h.textContent), /passed before/);
  assert.deepEqual(await page.evaluate(() => window.explorer.progress()), { passed: ['small'], last: 'if-else' });

  // Next and previous load the lessons' programs.
  await page.click('#lesson-pane button[data-go="next"]');
  assert.equal(await heading(page), `Lesson 4 of ${lessons.length}: ${byId('while').title}`);
  assert.equal(await editorText(page), byId('while').program);
  assert.equal(await page.$eval('#lessons', s => s.value), 'while');
  await page.click('#lesson-pane button[data-go="previous"]');
  assert.equal(await editorText(page), lesson.program);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a link opens a lesson at its run moment, and a failed compile is told as such', async () => {
  const lesson = byId('operand-stack');
  const { page, problems } = await openPage(browser, '#lesson=operand-stack&step=9,6');
  assert.equal(await heading(page), `Lesson 1 of ${lessons.length}: ${lesson.title}`);
  assert.equal(await editorText(page), lesson.program);
  assert.deepEqual(await markedLines(page, 'cm-lesson'), lesson.moments.mark);
  assert.deepEqual(await runSteps(page), [9, 6]);
  assert.equal(await page.$eval('#lessons', s => s.value), 'operand-stack');
  await retype(page, 2, 0, ' +');
  const failed = "Not yet. The program did not compile; the compiler says: line 2 near '\\n' : missing tkRBRACE.";
  assert.equal(await check(page, 'parentheses'), failed);
  assert.equal(await check(page, 'three-registers'), failed);
  assert.deepEqual(problems, []);
  await page.close();
});

// The compile view's step as it shows it: the slider and the words above.
async function compileStep(page) {
  await page.waitForFunction(() => !document.querySelector('#compile-pane').hidden &&
    document.querySelector('#compile-pane [data-status]').textContent.startsWith('Step'));
  return page.evaluate(() => ({
    ticked: document.querySelector('[data-toggle="compile-pane"]').checked,
    slider: Number(document.querySelector('#compile-pane [data-slider]').value),
    status: document.querySelector('#compile-pane [data-status]').textContent.match(/^Step (\d+) of/)?.[1],
  }));
}

// What each lesson's compile moment shows: the event of its step.
const compileMoments = [
  ['operand-stack', { t: 'translate', op: 'Add', before: { stack: ['1', 'r1'] }, after: { stack: ['r1'] }, asm: ['ld r2 #1', 'add r1 r2 r1'] }],
  ['if-else', { t: 'patch', pos: 25, old: 0, value: 58, why: 'jump' }],
  ['while', { t: 'patch', pos: 25, old: 0, value: 49, why: 'jump' }],
  ['functions', { t: 'patch', pos: 27, old: 2, value: 5, why: 'function' }],
  ['frames', { t: 'patch', pos: 11, old: 3, value: 1, why: 'local' }],
];

test("each compile moment is within its program's compile, at the event its text tells of", async () => {
  const { page, problems } = await openPage(browser);
  const withMoment = lessons.filter(l => l.moments.compile !== null).map(l => l.id);
  assert.deepEqual(withMoment, compileMoments.map(([id]) => id));
  for (const [id, wanted] of compileMoments) {
    const lesson = byId(id);
    const events = await page.evaluate(source => window.explorer.page.compiler.trace(source, 'prog.c').events.toArray(), lesson.program);
    const k = lesson.moments.compile;
    assert.ok(k >= 1 && k <= events.length, `${id}: step ${k} of ${events.length}`);
    const event = events[k - 1];
    for (const [key, value] of Object.entries(wanted)) {
      // the code written last, its words as the lesson quotes them
      if (key === 'asm') assert.deepEqual(event.asm.slice(-value.length).map(l => l.trim().split(/\s+/).join(' ')), value, `${id}: asm`);
      else if (typeof value === 'object') for (const [k2, v2] of Object.entries(value)) assert.deepEqual(event[key][k2], v2, `${id}: ${key}.${k2}`);
      else assert.equal(event[key], value, `${id}: ${key}`);
    }
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a lesson opens the compile view at its compile moment: from the menu, by a link, and by a link with its own step', async () => {
  const { page, problems } = await openPage(browser);
  assert.equal(await page.$eval('#compile-pane', p => p.hidden), true);
  await page.select('#lessons', 'if-else');
  assert.deepEqual(await compileStep(page), { ticked: true, slider: 128, status: '128' });
  await page.waitForFunction(() => /compile=128/.test(location.hash));
  // A lesson without a compile moment leaves the view where it is, and
  // drops the field from the address.
  await page.select('#lessons', 'strings');
  await page.waitForFunction(() => !/compile=/.test(location.hash));
  assert.equal((await compileStep(page)).ticked, true);
  // Next: the while lesson's moment, on its own program.
  await page.select('#lessons', 'while');
  assert.deepEqual(await compileStep(page), { ticked: true, slider: 138, status: '138' });
  assert.equal(await editorText(page), byId('while').program);
  await page.close();

  for (const [fragment, step] of [['#lesson=operand-stack', 99], ['#lesson=operand-stack&compile=46', 46]]) {
    const opened = await openPage(browser, fragment);
    assert.deepEqual(await compileStep(opened.page), { ticked: true, slider: step, status: String(step) }, fragment);
    assert.equal(await editorText(opened.page), byId('operand-stack').program);
    assert.deepEqual(opened.problems, [], fragment);
    await opened.page.close();
  }
  assert.deepEqual(problems, []);
});
