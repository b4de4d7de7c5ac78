// The lessons in the page, as a learner uses them: a lesson opened from the
// Lessons menu (its text beside the editor, its program in the editor with
// its lines marked, the run view at its moment), a task checked on a wrong
// and then a right answer typed in the editor, the progress after a
// reload, next and previous, and a lesson opened by a link.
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
