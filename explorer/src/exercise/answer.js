// What the page makes of the checker's answers: pure functions, no page.
import { linkFields, fromBase64url } from '../link.js';

// The bytes of an exercise's JSON: a Uint8Array as it is, a string as its
// UTF-8 (a file's text read as text, or JSON.stringify of an object).
export function exerciseBytes(exercise) {
  if (exercise instanceof Uint8Array) return exercise;
  if (exercise instanceof ArrayBuffer) return new Uint8Array(exercise);
  return new TextEncoder().encode(String(exercise));
}

// The bytes of a one-character-per-byte string.
export function bytesOfText(text) {
  return Uint8Array.from(text, c => c.charCodeAt(0) & 0xff);
}

// The exercise of an address fragment's "exercise=" field (base64url of the
// JSON's bytes) as bytes; null when there is none or it is malformed.
export function exerciseOfLink(hash) {
  const field = linkFields(hash).find(f => f.startsWith('exercise='));
  const text = field === undefined ? null : fromBase64url(field.slice('exercise='.length));
  return text === null ? null : bytesOfText(text);
}

// The fragment `hash` with its "exercise=" field set to these bytes (in
// place of one it had, else after the others).
export function withExerciseLink(hash, bytes) {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  const field = `exercise=${btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')}`;
  const fields = linkFields(hash);
  const at = fields.findIndex(f => f.startsWith('exercise='));
  if (at < 0) fields.push(field);
  else fields[at] = field;
  return '#' + fields.join('&');
}

const machine = run => {
  const shown = { status: run.status };
  if ('output' in run) shown.output = run.output;
  return shown;
};

// The answer of window.explorer.checkExercise: {passed, reason?, error?,
// cases: [{name, hidden, passed, failure, t3: {output?, status},
// icode: {...}}]}; outputs only for cases that are not hidden (the module
// gives no other).
export function publicAnswer(raw) {
  if (raw.error !== undefined) return { passed: false, error: raw.error, cases: [] };
  const answer = { passed: raw.passed };
  if (raw.reason !== undefined) answer.reason = raw.reason;
  answer.cases = raw.cases.map(c => ({
    name: c.name, hidden: c.hidden, passed: c.passed, failure: c.failure,
    t3: machine(c.t3), icode: machine(c.icode),
  }));
  return answer;
}

// A machine's run of a case in words: passed, the status in the checker's
// words, or the byte where its output first differs.
export function machineWords(run) {
  if (!run.ran) return 'not run';
  if (run.passed) return 'passed';
  if (run.words) return run.words;
  if (run.difference !== undefined) return `the output differs from byte ${run.difference}`;
  return 'the output differs';
}

// The line above the cases: every case passed, the reason none ran, or how
// many passed.
export function summary(raw) {
  if (raw.reason) return `No case ran: the program ${raw.reason}.`;
  const passed = raw.cases.filter(c => c.passed).length;
  if (raw.passed) return `Every case passed on both machines (${passed} of ${raw.cases.length}).`;
  const score = raw.cases.some(c => c.maxScore !== 1) ? `, score ${raw.score} of ${raw.maxScore}` : '';
  return `${passed} of ${raw.cases.length} cases passed${score}.`;
}
