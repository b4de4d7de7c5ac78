// Lessons: a lesson file parsed, and a task's checks judged. Pure: no page,
// no machines; the page (lessons_panel.js), the build (build.mjs) and the
// tests all share it. lessons/README.md describes the file format.
//
// A check is judged on an outcome: {compile: {status, stdout, lst, t3},
// runs: {t3: {output, status, steps}, icode: {...}} or null}: the compile
// result as the page (or the command line) has it, and both machines run
// to the end, null when nothing was run (a failed compile).
import { opcodes, limits } from './generated/facts.js';

// The steps each machine may take when a task is checked: enough for every
// lesson, and a loop that never ends is told in a moment.
export const lessonSteps = limits.stepLimit / 50;

const opcodeNames = new Set(opcodes.map(o => o.name));
const oneOperand = new Set(opcodes.filter(o => o.operands === 1).map(o => o.name));
const machineNames = { t3: 'the target machine', icode: 'the icode machine' };
const idPattern = /^[a-z0-9]+(-[a-z0-9]+)*$/;

export class LessonError extends Error {}

const fail = (where, line, message) => {
  throw new LessonError(`${where}:${line}: ${message}`);
};

// A quoted text with the escapes \n \r \t \" \\; null if not one.
export function unquote(text) {
  const m = text.match(/^"((?:[^"\\]|\\[nrt"\\])*)"$/);
  if (!m) return null;
  return m[1].replace(/\\([nrt"\\])/g, (_, c) => ({ n: '\n', r: '\r', t: '\t' }[c] || c));
}

const quote = text => JSON.stringify(text);

// Line numbers "1,3-5" as [1, 3, 4, 5]; null if malformed.
export function parseLines(text) {
  if (!/^\d+(-\d+)?(,\s*\d+(-\d+)?)*$/.test(text.trim())) return null;
  const lines = [];
  for (const part of text.split(',')) {
    const [a, b = a] = part.trim().split('-').map(Number);
    if (b < a) return null;
    for (let n = a; n <= b; ++n) lines.push(n);
  }
  return lines;
}

const count = text => (text === 'no' ? 0 : /^\d+$/.test(text) ? Number(text) : null);

// One check line as {kind, ...}; throws a LessonError naming the line.
export function parseCheck(text, where = 'check', line = 0) {
  const s = text.trim();
  let m;
  const bad = message => fail(where, line, `${message}: ${s}`);
  if ((m = s.match(/^(t3 |icode )?output (==|contains) (".*")$/))) {
    const value = unquote(m[3]);
    if (value === null) bad('a malformed quoted text');
    return { kind: m[2] === '==' ? 'output' : 'outputContains', machines: m[1] ? [m[1].trim()] : ['t3', 'icode'], text: value };
  }
  if ((m = s.match(/^(t3 |icode )?status == (\d+)$/))) {
    return { kind: 'status', machines: m[1] ? [m[1].trim()] : ['t3', 'icode'], status: Number(m[2]) };
  }
  if (s === 'outputs agree') return { kind: 'agree' };
  if (s === 'outputs differ') return { kind: 'differ' };
  if ((m = s.match(/^listing has (at least )?(\d+|no) (\w+)$/))) {
    if (!opcodeNames.has(m[3])) bad(`no opcode is called ${m[3]}`);
    if (m[1] && m[2] === 'no') bad('"at least no" says nothing');
    return { kind: 'listing', atLeast: Boolean(m[1]), count: count(m[2]), op: m[3] };
  }
  if ((m = s.match(/^jump (\w+) (\d+) to (\w+)$/))) {
    if (!oneOperand.has(m[1])) bad(`${m[1]} has no single operand to take as a position`);
    if (!opcodeNames.has(m[3])) bad(`no opcode is called ${m[3]}`);
    if (Number(m[2]) < 1) bad('instructions are counted from 1');
    return { kind: 'jump', op: m[1], nth: Number(m[2]), target: m[3] };
  }
  if ((m = s.match(/^assembly has (at least )?(\d+|no) ([a-z]+)$/))) {
    if (m[1] && m[2] === 'no') bad('"at least no" says nothing');
    return { kind: 'assembly', atLeast: Boolean(m[1]), count: count(m[2]), mnemonic: m[3] };
  }
  if ((m = s.match(/^assembly contains (".*")$/))) {
    const value = unquote(m[1]);
    if (value === null) bad('a malformed quoted text');
    return { kind: 'assemblyContains', text: value };
  }
  if ((m = s.match(/^compile status == (-?\d+)$/))) return { kind: 'compileStatus', status: Number(m[1]) };
  if ((m = s.match(/^compile prints (".*")$/))) {
    const value = unquote(m[1]);
    if (value === null) bad('a malformed quoted text');
    return { kind: 'compilePrints', text: value };
  }
  return bad('not a check');
}

// Whether judging the check needs both machines' runs.
export const needsRuns = check => ['output', 'outputContains', 'status', 'agree', 'differ'].includes(check.kind);

// The listing's instructions: [{position, op, operands}].
export function listingInstructions(lst) {
  const rows = [];
  for (const line of (lst || '').split('\n')) {
    const words = line.trim().split(/\s+/);
    if (words.length < 2 || !/^\d+$/.test(words[0])) continue;
    rows.push({ position: Number(words[0]), op: words[1], operands: words.slice(2).map(Number) });
  }
  return rows;
}

// The mnemonics of the assembly's instruction lines, in order.
export function assemblyMnemonics(t3) {
  return (t3 || '').split('\n').filter(l => /^   [a-z]/.test(l)).map(l => l.trim().split(/\s+/)[0]);
}

const cap = text => text[0].toUpperCase() + text.slice(1);
const who = machines => (machines.length === 2 ? 'Both machines' : cap(machineNames[machines[0]]));
const shown = quote;
const ordinal = n => `${n}${n % 100 >= 11 && n % 100 <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th'}`;
const times = n => (n === 1 ? 'once' : n === 2 ? 'twice' : `${n} times`);
const many = (check, found, what) => {
  const wanted = check.atLeast ? `at least ${times(check.count)}` : check.count === 0 ? 'not at all' : times(check.count);
  const passed = check.atLeast ? found >= check.count : found === check.count;
  return { passed, says: `${what} ${found === 0 ? 'does not appear' : `appears ${times(found)}`}; the task wants it ${wanted}.` };
};

// Judges one check: {passed, says}, `says` a sentence for the learner.
export function judge(check, outcome) {
  const { compile, runs } = outcome;
  if (needsRuns(check) && !runs) {
    return { passed: false, says: 'The program wrote no code, so neither machine could run it.' };
  }
  switch (check.kind) {
    case 'output':
    case 'outputContains': {
      const contains = check.kind === 'outputContains';
      for (const k of check.machines) {
        const out = runs[k].output;
        const ok = contains ? out.includes(check.text) : out === check.text;
        if (!ok) {
          return { passed: false, says: `${cap(machineNames[k])} printed ${shown(out)}; the task wants ${contains ? 'output containing ' : ''}${shown(check.text)}.` };
        }
      }
      return { passed: true, says: `${who(check.machines)} printed ${contains ? 'output containing ' : ''}${shown(check.text)}.` };
    }
    case 'status':
      for (const k of check.machines) {
        if (runs[k].status !== check.status) {
          return { passed: false, says: `${cap(machineNames[k])} ended with status ${runs[k].status}; the task wants ${check.status}.` };
        }
      }
      return { passed: true, says: `${who(check.machines)} ended with status ${check.status}.` };
    case 'agree':
    case 'differ': {
      const same = runs.t3.output === runs.icode.output && runs.t3.status === runs.icode.status;
      const says = same
        ? `Both machines printed ${shown(runs.t3.output)} and ended with status ${runs.t3.status}.`
        : `The target machine printed ${shown(runs.t3.output)} (status ${runs.t3.status}), the icode machine ${shown(runs.icode.output)} (status ${runs.icode.status}).`;
      return { passed: same === (check.kind === 'agree'), says };
    }
    case 'listing': {
      const found = listingInstructions(compile.lst).filter(r => r.op === check.op).length;
      return many(check, found, `In the listing, ${check.op}`);
    }
    case 'jump': {
      const rows = listingInstructions(compile.lst);
      const jumps = rows.filter(r => r.op === check.op);
      const jump = jumps[check.nth - 1];
      if (!jump) {
        return { passed: false, says: `The listing has ${jumps.length === 0 ? 'no' : `only ${jumps.length}`} ${check.op}; the task looks at the ${ordinal(check.nth)}.` };
      }
      const to = rows.find(r => r.position === jump.operands[0]);
      const passed = to?.op === check.target;
      return {
        passed,
        says: `The ${ordinal(check.nth)} ${check.op} (at position ${jump.position}) jumps to position ${jump.operands[0]}, ${to ? `a ${to.op}` : 'where no instruction starts'}${passed ? '' : `; the task wants a ${check.target}`}.`,
      };
    }
    case 'assembly': {
      const found = assemblyMnemonics(compile.t3).filter(m => m === check.mnemonic).length;
      return many(check, found, `In the assembly, ${check.mnemonic}`);
    }
    case 'assemblyContains': {
      const passed = (compile.t3 || '').includes(check.text);
      return { passed, says: `The assembly ${passed ? 'contains' : 'does not contain'} ${quote(check.text)}.` };
    }
    case 'compileStatus': {
      const passed = compile.status === check.status;
      return { passed, says: `The compiler ended with status ${compile.status}${passed ? '' : `; the task wants ${check.status}`}.` };
    }
    case 'compilePrints': {
      const passed = compile.stdout.includes(check.text);
      return { passed, says: passed ? `The compiler printed ${quote(check.text)}.` : `The compiler printed ${compile.stdout ? quote(compile.stdout) : 'nothing'}, not ${quote(check.text)}.` };
    }
    default:
      throw new Error(`unknown check ${check.kind}`);
  }
}

// All the task's checks judged: {passed, results: [{passed, says}]}.
// A program that did not compile fails every task but those that judge
// the compile itself, with the compiler's message.
export function checkTask(task, outcome) {
  const judgesCompile = task.checks.some(c => c.kind === 'compileStatus' || c.kind === 'compilePrints');
  if (outcome.compile.status !== 0 && !judgesCompile) {
    const message = outcome.compile.stdout.trim();
    const says = `The program did not compile${message ? `; the compiler says: ${message}` : ''}.`;
    return { passed: false, results: [{ passed: false, says }] };
  }
  const results = task.checks.map(c => judge(c, outcome));
  return { passed: results.every(r => r.passed), results };
}

// The fields "key: value" of a block's lines; a line that starts with a
// blank continues the field above it.
function fields(lines, where, first) {
  const out = [];
  lines.forEach((text, i) => {
    if (!text.trim()) return;
    if (/^\s/.test(text) && out.length) {
      out[out.length - 1].value += ' ' + text.trim();
      return;
    }
    const m = text.match(/^(\w+):\s*(.*)$/);
    if (!m) fail(where, first + i, `expected "name: value", found: ${text}`);
    out.push({ key: m[1], value: m[2].trim(), line: first + i });
  });
  return out;
}

const specialFences = new Set(['program', 'moments', 'task', 'answer']);

// A lesson file's text as {id, title, order, text, program, moments,
// tasks}; `where` names the file in messages. text is the Markdown of the
// lesson without its special blocks.
export function parseLesson(source, where = 'lesson') {
  const lines = source.replace(/\r\n/g, '\n').split('\n');
  if (lines[0] !== '---') fail(where, 1, 'a lesson starts with a header between two lines of "---"');
  const end = lines.indexOf('---', 1);
  if (end < 0) fail(where, 1, 'the header has no closing "---"');
  const header = {};
  for (const f of fields(lines.slice(1, end), where, 2)) {
    if (!['id', 'title', 'order'].includes(f.key)) fail(where, f.line, `unknown header field ${f.key}`);
    header[f.key] = f.value;
  }
  if (!idPattern.test(header.id || '')) fail(where, 1, 'the header needs an id of lower-case letters, digits and dashes');
  if (!header.title) fail(where, 1, 'the header needs a title');
  if (!/^\d+$/.test(header.order || '')) fail(where, 1, 'the header needs an order, a whole number');

  const lesson = { id: header.id, title: header.title, order: Number(header.order), text: '', program: null, moments: { run: null, compile: null, mark: [] }, tasks: [] };
  const prose = [];
  let sawMoments = false;
  let markLine = 0;
  for (let i = end + 1; i < lines.length; ++i) {
    const open = lines[i].match(/^```(\w*)\s*$/);
    if (!open || !specialFences.has(open[1])) {
      prose.push(lines[i]);
      if (open) {
        // an ordinary code block: copied whole, so a ``` inside it is no fence
        for (++i; i < lines.length; ++i) {
          prose.push(lines[i]);
          if (lines[i].startsWith('```')) break;
        }
      }
      continue;
    }
    const kind = open[1];
    const first = i + 1;
    let close = first;
    while (close < lines.length && lines[close] !== '```') ++close;
    if (close === lines.length) fail(where, i + 1, `the ${kind} block has no closing \`\`\``);
    const body = lines.slice(first, close);
    i = close;
    if (kind === 'program') {
      if (lesson.program !== null) fail(where, first, 'a lesson has one program');
      lesson.program = body.join('\n') + '\n';
    } else if (kind === 'answer') {
      const task = lesson.tasks[lesson.tasks.length - 1];
      if (!task || task.answer !== null) fail(where, first, 'an answer block follows its task block');
      task.answer = body.join('\n') + '\n';
    } else if (kind === 'moments') {
      if (sawMoments) fail(where, first, 'a lesson has one moments block');
      sawMoments = true;
      for (const f of fields(body, where, first + 1)) {
        if (f.key === 'run') {
          if (!/^\d+(,\d+)?$/.test(f.value)) fail(where, f.line, 'run: a step count, or two (target,icode)');
          const s = f.value.split(',').map(Number);
          lesson.moments.run = [s[0], s[1] ?? s[0]];
        } else if (f.key === 'compile') {
          if (!/^\d+$/.test(f.value)) fail(where, f.line, 'compile: a step count');
          lesson.moments.compile = Number(f.value);
        } else if (f.key === 'mark') {
          const marked = parseLines(f.value);
          if (!marked) fail(where, f.line, 'mark: line numbers such as 2,4-6');
          lesson.moments.mark = marked;
          markLine = f.line;
        } else {
          fail(where, f.line, `unknown moment ${f.key}`);
        }
      }
    } else {
      const task = { id: null, text: '', checks: [], answer: null };
      for (const f of fields(body, where, first + 1)) {
        if (f.key === 'id') {
          if (!idPattern.test(f.value)) fail(where, f.line, 'a task id is lower-case letters, digits and dashes');
          task.id = f.value;
        } else if (f.key === 'text') task.text = f.value;
        else if (f.key === 'check') task.checks.push(parseCheck(f.value, where, f.line));
        else fail(where, f.line, `unknown task field ${f.key}`);
      }
      if (!task.text) fail(where, first, 'a task needs a text');
      if (!task.checks.length) fail(where, first, 'a task needs at least one check');
      task.id = task.id || `${lesson.id}-${lesson.tasks.length + 1}`;
      if (lesson.tasks.some(t => t.id === task.id)) fail(where, first, `two tasks are called ${task.id}`);
      lesson.tasks.push(task);
    }
  }
  if (lesson.program === null) fail(where, lines.length, 'a lesson needs a program block');
  const lineCount = lesson.program.split('\n').length - 1;
  const outside = lesson.moments.mark.find(n => n > lineCount);
  if (outside) fail(where, markLine, `mark: line ${outside} is past the program's ${lineCount} lines`);
  lesson.text = prose.join('\n').trim() + '\n';
  return lesson;
}

// Lessons of several files in their order; throws on two with one id or
// one order.
export function orderLessons(lessons) {
  const sorted = [...lessons].sort((a, b) => a.order - b.order);
  const ids = new Set();
  const taskIds = new Set();
  sorted.forEach((l, i) => {
    if (ids.has(l.id)) throw new LessonError(`two lessons are called ${l.id}`);
    if (i > 0 && sorted[i - 1].order === l.order) throw new LessonError(`${sorted[i - 1].id} and ${l.id} have the same order`);
    ids.add(l.id);
    for (const t of l.tasks) {
      if (taskIds.has(t.id)) throw new LessonError(`two tasks are called ${t.id}`);
      taskIds.add(t.id);
    }
  });
  return sorted;
}
