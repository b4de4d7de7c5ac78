// The column of one machine: where it is, then its parts (registers.js,
// stacks.js, frames.js, output.js, stats.js, memory.js), each drawn from the
// state the worker sent; what differs from the state shown before is marked
// "changed".
import { registers, status, statuses } from '../../generated/facts.js';
import { failureWords } from '../ending.js';
import { escapeHtml } from './html.js';
import { icodeRegistersHtml, targetRegistersHtml } from './registers.js';
import { operandStackHtml, saveStackHtml } from './stacks.js';
import { framesHtml, globalsHtml } from './frames.js';
import { memoryHtml } from './memory.js';
import { outputHtml } from './output.js';
import { statsHtml } from './stats.js';

// How the machine ended, in the words of the verdict (ending.js): what the
// status means, the source line it happened on.
export function statusText(state, kind) {
  if (state.status === status.stopped) return `stopped (status ${status.stopped})`;
  if (state.status > 0) {
    const sp = kind === 't3' ? state.regs[registers.sp] : undefined;
    return `error, status ${state.status}: ${failureWords({ ...state, sp }, kind)}`;
  }
  return 'ready';
}

// What an ended run's status means, for the mouse.
function statusTitle(state) {
  const known = statuses[state.status];
  return known ? ` title="${escapeHtml(known.meaning)}"` : '';
}

function whereHtml(state, info) {
  return `<div class="where">step <b data-steps>${state.steps}</b>, source line <b data-line>${state.line || '—'}</b>, ` +
    `${info.kind === 't3' ? 'instruction' : 'position'} <b data-pc>${state.pc}</b> — <span data-status${statusTitle(state)}>${statusText(state, info.kind)}</span></div>` +
    (state.error ? `<div class="machine-error" data-error>${escapeHtml(state.error)}</div>` : '');
}

// The whole column; the memory words only when `memoryOpen` (their part is
// folded otherwise). info: {kind, places, functions, globals}.
export function machineHtml(state, before, info, memoryOpen) {
  const own = info.kind === 't3'
    ? `<h4>Registers</h4>${targetRegistersHtml(state, before)}<h4>Save stack</h4>${saveStackHtml(state, before)}`
    : `<h4>Registers</h4>${icodeRegistersHtml(state, before)}<h4>Operand stack</h4>${operandStackHtml(state, before)}`;
  return whereHtml(state, info) + own +
    `<h4>Call stack</h4><div class="frames">${framesHtml(state, before, info)}</div>` +
    `<h4>Globals</h4>${globalsHtml(state, before, info)}` +
    `<h4>Output</h4>${outputHtml(state)}` +
    `<h4>Statistics</h4>${statsHtml(state)}` +
    `<details class="memory"${memoryOpen ? ' open' : ''}><summary>Memory</summary>${memoryOpen ? memoryHtml(state, before, info) : ''}</details>`;
}
