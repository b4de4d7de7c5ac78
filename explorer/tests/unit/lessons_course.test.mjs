// Every lesson of lessons/ against the real tools: its program compiles
// with status 0 and prints the same on both machines, its marked lines and
// run moment fit the program, and each task's checks pass on the task's
// answer and fail on the lesson's own program. The tools come from the
// environment (ctest.sh unit); the steps limit is the page's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseLesson, orderLessons, checkTask, lessonSteps } from '../../src/lessons.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const lessonsDir = path.resolve(here, '../../../lessons');
const given = { compile: process.env.COMPILE_BINARY, t3run: process.env.T3RUN, icoderun: process.env.ICODERUN };
const missing = Object.entries(given).filter(([, file]) => !file).map(([name]) => name);
const tools = Object.fromEntries(Object.entries(given).map(([name, file]) => [name, file && path.resolve(file)]));
const needTools = missing.length ? { skip: `no ${missing.join(', ')} given` } : {};

const files = fs.readdirSync(lessonsDir).filter(f => f.endsWith('.md') && f !== 'README.md').sort();
const lessons = orderLessons(files.map(f => parseLesson(fs.readFileSync(path.join(lessonsDir, f), 'latin1'), f)));

// The compile and both runs of a source, as the page has them.
export function outcomeOf(source) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lesson-'));
  try {
    fs.writeFileSync(path.join(dir, 'prog.c'), Buffer.from(source, 'latin1'));
    const compiled = spawnSync(tools.compile, ['prog.c'], { cwd: dir });
    const read = name => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name)).toString('latin1') : null);
    const status = compiled.status > 127 ? compiled.status - 256 : compiled.status;
    const compile = { status, stdout: compiled.stdout.toString('latin1'), lst: read('prog.lst'), t3: read('prog.t3') };
    const run = (tool, file) => {
      const r = spawnSync(tool, ['--stats', '--steps', String(lessonSteps), file], { cwd: dir });
      const steps = Number(r.stderr.toString('latin1').match(/^instructions (\d+)$/m)?.[1]);
      return { output: r.stdout.toString('latin1'), status: r.status, steps };
    };
    const runs = status === 0 ? { t3: run(tools.t3run, 'prog.t3'), icode: run(tools.icoderun, 'prog.out') } : null;
    return { compile, runs };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the course has at least ten lessons, each with one or two tasks', () => {
  assert.ok(lessons.length >= 10, `${lessons.length} lessons`);
  for (const l of lessons) assert.ok(l.tasks.length >= 1 && l.tasks.length <= 2, l.id);
});

for (const lesson of lessons) {
  test(`lesson ${lesson.id}: the program, its moments and its tasks`, needTools, () => {
    const own = outcomeOf(lesson.program);
    assert.equal(own.compile.status, 0, own.compile.stdout);
    assert.equal(own.runs.t3.status, 0, 'target machine');
    assert.equal(own.runs.icode.output, own.runs.t3.output, 'both machines print the same');
    assert.equal(own.runs.icode.status, 0, 'icode machine');
    const run = lesson.moments.run;
    if (run) assert.ok(run[0] <= own.runs.t3.steps && run[1] <= own.runs.icode.steps, 'the run moment is within the run');
    for (const task of lesson.tasks) {
      assert.ok(task.answer, `task ${task.id} has an answer`);
      const right = checkTask(task, outcomeOf(task.answer));
      assert.ok(right.passed, `task ${task.id} on its answer: ${right.results.map(r => r.says).join(' ')}`);
      const before = checkTask(task, own);
      assert.ok(!before.passed, `task ${task.id} already passes on the lesson's program`);
    }
  });
}
