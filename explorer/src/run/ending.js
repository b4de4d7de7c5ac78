// How a machine's run ended, in words, and the verdict on the two runs.
// Both the panel (a machine's state) and the notice (the runs to the end)
// say it the same way: an end is {status, steps, line, bp} with, on the
// target, its stack pointer (sp, or maxSp the highest it reached).
//   endWords({status: 6, line: 4, ...}) -> 'stopped: division by zero on line 4'
//   verdictOf({t3, icode}) -> {kind, text, diff, same}
import { endless, memoryMap, status, statuses } from '../generated/facts.js';

const firstGlobal = memoryMap.globals + 1;
// A frame pointer past the middle of the frames' region when an address
// fell outside memory: the calls have filled the frame stack.
const deepFrames = (memoryMap.frames + memoryMap.words) / 2;

export const machineName = { t3: 'the target machine', icode: 'the icode machine' };

// Whether a run's calls ran past memory: its frames past the end, or the
// target's save stack into the globals.
export function stackRanOut(end, kind) {
  if (end.status === status.badAddress && end.bp >= deepFrames) return true;
  const sp = end.maxSp ?? end.sp;
  return kind === 't3' && end.status > 0 && sp !== undefined && sp >= firstGlobal;
}

// What went wrong in a run that ended with an error status.
export function failureWords(end, kind) {
  if (end.status === status.stepLimit) return `${endless.before}${end.steps}${endless.after}`;
  const meaning = statuses[end.status]?.meaning ?? `status ${end.status}`;
  const where = end.line > 0 ? ` on line ${end.line}` : '';
  return `${meaning}${where}${stackRanOut(end, kind) ? ': a recursion that does not end?' : ''}`;
}

// What an ended run did, to follow a machine's name; null while it runs.
export function endWords(end, kind) {
  if (end.status < 0 || end.status === undefined || end.status === null) return null;
  if (end.status === status.stopped) return `ended with status ${status.stopped}`;
  if (end.status === status.stepLimit) return failureWords(end, kind);
  return `stopped: ${failureWords(end, kind)}`;
}

// Where two outputs first differ: {at, t3, icode} (texts around it), or
// null when they are the same.
export function firstDifference(a, b) {
  if (a === b) return null;
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) ++at;
  const from = Math.max(0, a.lastIndexOf('\n', at - 1) + 1, at - 40);
  return { at, t3: a.slice(from, at + 40), icode: b.slice(from, at + 40) };
}

const capital = text => text[0].toUpperCase() + text.slice(1);
// A sentence's full stop, unless it ends in a question.
const stop = text => (text.endsWith('?') ? text : `${text}.`);
const bytes = n => `${n} byte${n === 1 ? '' : 's'}`;

// The verdict on two runs to the end ({t3, icode} of {output, status,
// steps, line, bp} and the target's maxSp): kind 'same' (both ended with
// status 0 and printed the same), 'differ' (they printed different things
// before either stopped: where one stopped early, its output is compared
// with as much of the other's), 'endless' (a machine reached the step
// limit) or 'error' (a machine ended with another error); text the words
// of it; diff where the outputs part (for 'differ'); apart whether the two
// ended in different ways (for 'endless' and 'error').
export function verdictOf(runs) {
  const { t3, icode } = runs;
  const bothEnded = t3.status === status.stopped && icode.status === status.stopped;
  const n = bothEnded ? Infinity : Math.min(t3.output.length, icode.output.length);
  const diff = firstDifference(t3.output.slice(0, n), icode.output.slice(0, n));
  const words = { t3: endWords(t3, 't3'), icode: endWords(icode, 'icode') };
  const ends = stop(words.t3 === words.icode
    ? `Both machines ${words.t3}`
    : `${capital(machineName.t3)} ${words.t3}; ${machineName.icode} ${words.icode}`);
  if (diff) {
    return {
      kind: 'differ', diff, apart: true,
      text: `The machines disagree: their outputs differ from byte ${diff.at}.` + (bothEnded ? '' : ` ${ends}`),
    };
  }
  if (bothEnded) {
    return { kind: 'same', diff: null, apart: false, text: `Both machines print the same (${bytes(t3.output.length)}) and end with status ${status.stopped}.` };
  }
  const endless = t3.status === status.stepLimit || icode.status === status.stepLimit;
  const far = t3.output.length === icode.output.length ? '' : ' as far as the shorter output goes';
  return {
    kind: endless ? 'endless' : 'error', diff: null, apart: words.t3 !== words.icode,
    text: `${ends} Both printed the same${far} (${bytes(Math.min(t3.output.length, icode.output.length))}).`,
  };
}
