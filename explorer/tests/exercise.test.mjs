// Exercises in the page: opened by link and by file, checked through
// window.explorer.checkExercise and through the pane's Check button, with
// the same verdicts and the same words as compile-check --json on the same
// submission; a hidden case's program and output never reach the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, fragmentOf, root } from './browser.mjs';

const compileBinary = process.env.COMPILE_BINARY || path.join(root, 'build', 'compile');
const compileCheck = process.env.COMPILE_CHECK_BINARY || path.join(path.dirname(compileBinary), 'check', 'compile-check');

// A small exercise with a hidden case whose program and output are marked
// so that any trace of them shows.
const twice = {
  title: 'Twice',
  text: 'Write a function twice(n) that returns 2 * n.',
  starter: 'twice(n) {\n  return 0;\n}\n',
  solution: 'twice(n) { return n + n; }\n',
  cases: [
    { name: 'twice(2)', main: 'main() { print(twice(2), "\\n"); }\n', output: '4\r\n' },
    { name: 'a hidden one', main: 'main() { print(twice(21), "HIDDENMARK"); }\n', output: '42HIDDENMARK', hidden: true, steps: 100000 },
  ],
};
const twiceJson = JSON.stringify(twice, null, 2);
const hiddenTexts = ['HIDDENMARK', 'twice(21)'];

// Single lines, so that the editor's own brackets and indents leave them
// as typed.
const submissions = [
  { name: 'correct', source: 'twice(n) { return 2 * n; }' },
  { name: 'wrong', source: 'twice(n) { return n + 1; }' },
  { name: 'non-compiling', source: 'twice(n) { return n + ; }' },
  { name: 'endless', source: 'twice(n) { while (1) { } return n; }' },
  { name: 'binary-like', source: 'twice(n) { return n; }\0\xff' },
];

let browser;
let dir;
before(async () => {
  browser = await launch();
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-exercise-'));
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// compile-check --json on one submission: the report's submission, or
// {error} with what it printed when the exercise is broken.
function cliCheck(exerciseText, source) {
  const exercise = path.join(dir, 'exercise.json');
  const submission = path.join(dir, 'submission.c');
  const report = path.join(dir, 'report.json');
  fs.writeFileSync(exercise, exerciseText);
  fs.writeFileSync(submission, Buffer.from(source, 'latin1'));
  fs.rmSync(report, { force: true });
  const r = spawnSync(compileCheck, ['--json', report, exercise, submission]);
  if (r.error) throw r.error;
  if (r.status === 2) return { error: r.stderr.toString().trim().slice(exercise.length + 2) };
  return JSON.parse(fs.readFileSync(report, 'utf8')).submissions[0];
}

// What the page's answer and the CLI's report have in common.
const verdictOfCli = s => ({
  passed: s.passed, reason: s.reason,
  cases: s.cases.map(c => ({ name: c.name, passed: c.passed, failure: c.failure })),
});
const verdictOfPage = a => ({
  passed: a.passed, reason: a.reason,
  cases: a.cases.map(c => ({ name: c.name, passed: c.passed, failure: c.failure || undefined })),
});

const linkOf = (json, extra = '') => `#exercise=${Buffer.from(json).toString('base64url')}${extra}`;

async function openExercise(fragment) {
  const opened = await openPage(browser, fragment);
  await opened.page.waitForSelector('#exercise-pane:not([hidden]) h2');
  return opened;
}

const editorText = page => page.evaluate(() => window.explorer.page.editor.state.doc.toString());

// Replaces the editor's text by typing, and waits until the page compiled it.
async function typeProgram(page, text) {
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
  await page.keyboard.type(text);
  await page.waitForFunction(t => window.explorer.page.source === t, {}, text);
}

// Presses Check and reads what the pane shows: the summary and each case.
async function pressCheck(page) {
  // The click puts "Checking…" in place of an earlier result at once.
  await page.click('.exercise-check');
  await page.waitForFunction(() => document.querySelector('.exercise-results .exercise-passed, .exercise-results .exercise-failed'));
  return page.evaluate(() => ({
    summary: document.querySelector('.exercise-results > p').textContent,
    passed: !!document.querySelector('.exercise-results .exercise-passed'),
    cases: [...document.querySelectorAll('.exercise-outcome > li')].map(li => ({
      name: li.dataset.case, passed: li.classList.contains('passed'), text: li.innerText,
      machines: [...li.querySelectorAll('.exercise-machines li')].map(m => m.textContent),
    })),
  }));
}

test('checkExercise gives the verdicts and words of compile-check, and nothing of a hidden case', async () => {
  const { page, problems } = await openPage(browser);
  for (const { name, source } of submissions) {
    const answer = await page.evaluate((json, s) => window.explorer.checkExercise(json, s), twiceJson, source);
    const cli = cliCheck(twiceJson, source);
    assert.deepEqual(verdictOfPage(answer), verdictOfCli(cli), name);
    const hidden = answer.cases.find(c => c.hidden);
    assert.ok(!('output' in hidden.t3) && !('output' in hidden.icode), `${name}: no output of the hidden case`);
    const text = JSON.stringify(answer);
    for (const secret of ['HIDDENMARK', 'twice(21)']) assert.ok(!text.includes(secret), `${name}: ${secret}`);
  }
  // The outputs of a case that is not hidden are those the CLI reports.
  const wrong = await page.evaluate((json, s) => window.explorer.checkExercise(json, s), twiceJson, submissions[1].source);
  const cli = cliCheck(twiceJson, submissions[1].source);
  assert.deepEqual(wrong.cases[0].t3, { status: cli.cases[0].status.t3, output: cli.cases[0].output.t3 });
  assert.deepEqual(wrong.cases[0].icode, { status: cli.cases[0].status.icode, output: cli.cases[0].output.icode });
  assert.equal(wrong.cases[0].t3.output, '3\r\n');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a broken exercise says what is wrong, in compile-check\'s words', async () => {
  const { page } = await openPage(browser);
  const cases = [
    ['bad JSON', '{"title": "x",}'],
    ['a misspelt field', JSON.stringify({ ...twice, cases: [{ ...twice.cases[0], hiden: true }] })],
    ['a solution that fails', JSON.stringify({ ...twice, solution: 'twice(n) { return n; }\n' })],
    ['a solution that does not compile', JSON.stringify({ ...twice, solution: 'twice(n) { return ; }\n' })],
  ];
  for (const [name, json] of cases) {
    const { error } = cliCheck(json, submissions[0].source);
    assert.ok(error, name);
    const answer = await page.evaluate((j, s) => window.explorer.checkExercise(j, s), json, submissions[0].source);
    assert.equal(answer.error, error, name);
    assert.equal(answer.passed, false);
  }
  await page.close();
  // And the pane says so plainly.
  const { page: linked } = await openExercise(linkOf(cases[2][1]));
  assert.equal(await linked.$eval('#exercise-pane .exercise-broken', el => el.textContent),
    `This exercise is broken: ${cliCheck(cases[2][1], '').error}`);
  assert.equal(await linked.$('.exercise-check'), null, 'and offers no check');
  await linked.close();
});

test('a link opens the exercise, its starter, and Check shows each case as compile-check does', async () => {
  const { page, problems } = await openExercise(linkOf(twiceJson));
  assert.equal(await page.$eval('#exercise-pane h2', el => el.textContent), 'Exercise: Twice');
  assert.ok((await page.$eval('#exercise-pane', el => el.innerText)).includes(twice.text));
  await page.waitForFunction(s => window.explorer.page.source === s, {}, twice.starter);
  for (const { name, source } of submissions.filter(s => !s.source.includes('\0'))) {
    await typeProgram(page, source);
    const shown = await pressCheck(page);
    const cli = cliCheck(twiceJson, source);
    assert.equal(shown.passed, cli.passed, name);
    if (cli.reason) {
      assert.equal(shown.summary, `No case ran: the program ${cli.reason}.`, name);
      assert.deepEqual(shown.cases, [], name);
    } else {
      assert.deepEqual(shown.cases.map(c => [c.name, c.passed]), cli.cases.map(c => [c.name, c.passed]), name);
      shown.cases.forEach((c, i) => {
        if (cli.cases[i].failure) assert.ok(c.text.includes(cli.cases[i].failure), `${name}: ${c.text}`);
        assert.equal(c.machines.length, 2);
      });
    }
    const body = await page.evaluate(() => document.body.innerText);
    for (const secret of hiddenTexts) assert.ok(!body.includes(secret), `${name}: the page shows ${secret}`);
  }
  // The wrong one: on each machine, the byte where its output differs.
  await typeProgram(page, submissions[1].source);
  const wrong = await pressCheck(page);
  assert.deepEqual(wrong.cases[0].machines, ['target machine (t3): the output differs from byte 1', 'icode machine: the output differs from byte 1']);
  // The endless one: the status in words.
  await typeProgram(page, submissions[3].source);
  const endless = await pressCheck(page);
  assert.deepEqual(endless.cases[1].machines, ['target machine (t3): did not end within 100000 steps: an endless loop?', 'icode machine: did not end within 100000 steps: an endless loop?']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a program that is not text, opened from a file, is checked as compile-check checks it', async () => {
  const { page } = await openExercise(linkOf(twiceJson));
  const source = submissions[4].source;
  const file = path.join(dir, 'binary.c');
  fs.writeFileSync(file, Buffer.from(source, 'latin1'));
  await (await page.$('#open')).uploadFile(file);
  await page.waitForFunction(s => window.explorer.page.source === s, {}, source);
  const shown = await pressCheck(page);
  const cli = cliCheck(twiceJson, source);
  assert.match(cli.reason, /^is not text: /);
  assert.equal(shown.summary, `No case ran: the program ${cli.reason}.`);
  await page.close();
});

test('an exercise opens from a file, and a link with code keeps the code', async () => {
  const file = path.join(dir, 'factorial.json');
  fs.copyFileSync(path.join(root, 'exercises', 'factorial.json'), file);
  const factorial = JSON.parse(fs.readFileSync(file, 'utf8'));
  const { page, problems } = await openPage(browser);
  assert.equal(await page.$('#exercise-pane:not([hidden])'), null, 'no pane before an exercise is opened');
  assert.equal(await page.evaluate(() => typeof window.createCheckerModule), 'undefined', 'nor the checker');
  await (await page.$('#open-exercise')).uploadFile(file);
  await page.waitForSelector('#exercise-pane:not([hidden]) h2');
  assert.equal(await page.$eval('#exercise-pane h2', el => el.textContent), 'Exercise: Factorial');
  await page.waitForFunction(s => window.explorer.page.source === s, {}, factorial.starter);
  // The starter fails; the hidden case shows only its name.
  const shown = await pressCheck(page);
  assert.deepEqual(shown.cases.map(c => [c.name, c.passed]), [['fact(1)', false], ['fact(5)', false], ['fact(0) to fact(12)', false]]);
  const body = await page.evaluate(() => document.body.innerText);
  const hidden = factorial.cases[2];
  assert.ok(!body.includes(hidden.output) && !body.includes('i <= 12'), 'nothing of the hidden case');
  // The address now holds the exercise too, and a reload keeps the code.
  await typeProgram(page, 'fact(n) { if (n < 2) return 1; return n * fact(n - 1); }');
  await page.waitForFunction(() => /(^#|&)code=/.test(location.hash) && /&exercise=|#exercise=/.test(location.hash));
  await new Promise(resolve => setTimeout(resolve, 300));
  const link = await page.evaluate(() => location.hash);
  assert.deepEqual(problems, []);
  await page.close();
  const { page: again } = await openExercise(link);
  await new Promise(resolve => setTimeout(resolve, 200));
  assert.equal(await editorText(again), 'fact(n) { if (n < 2) return 1; return n * fact(n - 1); }');
  const checked = await pressCheck(again);
  assert.equal(checked.passed, true);
  assert.equal(checked.summary, 'Every case passed on both machines (3 of 3).');
  await again.close();
  // A link with both code and an exercise, made by hand.
  const { page: both } = await openExercise(fragmentOf('main() { print(7); }\n') + linkOf(fs.readFileSync(file, 'utf8'), '').replace('#', '&'));
  await new Promise(resolve => setTimeout(resolve, 200));
  assert.equal(await editorText(both), 'main() { print(7); }\n');
  await both.close();
});
