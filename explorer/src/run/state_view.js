// The state of one machine as the run panel shows it: where it is, its
// registers and flags (target) or operand stack (icode), the call frames
// with their variables by name, the globals, memory by region, the output
// and the statistics. Each part is HTML built from the state the worker
// sent; what differs from the state shown before is marked "changed".
// Register names, the memory map and the statuses are the compiler's.
import { memoryMap, registers, status, statuses } from '../generated/facts.js';
import { escapeHtml } from '../html.js';

export const registerNames = registers.names;

const SAVE_STACK = memoryMap.saveStack, GLOBALS = memoryMap.globals, FRAMES = memoryMap.frames;
const LAST_WORD = memoryMap.words - 1;
const MAX_ROWS = 64;
const MAX_OUTPUT = 100000;
const FRAMES_OUTER = 16;  // of a deep call stack the worker sends the 16 outermost frames and the innermost

const hex = v => '0x' + (v >>> 0).toString(16).toUpperCase().padStart(8, '0');

// The output as text to show: each CR LF (what a "\n" prints) a line break.
export function shownOutput(output) {
  const text = output.length > MAX_OUTPUT ? output.slice(-MAX_OUTPUT) : output;
  return (output.length > MAX_OUTPUT ? `… (${output.length - MAX_OUTPUT} bytes before)\n` : '') + text.replace(/\r\n/g, '\n');
}

function changedClass(now, before) {
  return before !== undefined && now !== before ? ' class="changed"' : '';
}

// The frames of a state, outermost first: {fn, bp, back, backLine, callee}.
export function framesOf(state, info) {
  return state.frames.map(([callee, back, bpAtCall]) => {
    const position = info.kind === 't3' ? info.places.positions[callee] : callee;
    const fn = info.functions.find(f => f.position === position) || null;
    const size = fn ? fn.locals.length + 1 : 1;
    return {
      fn,
      callee,
      bp: bpAtCall + size,
      back,
      backLine: info.places.lines[back] || 0,
    };
  });
}

function word(state, address) {
  return address >= 0 && address <= LAST_WORD ? state.memory[address] : undefined;
}

function variableHtml(v, address, state, before) {
  if (v.isArray) {
    const values = [];
    for (let i = 0; i < v.size; ++i) values.push(word(state, address + i));
    return arrayRowsHtml(v.name, address, values, before);
  }
  const now = word(state, address);
  const was = before ? word(before, address) : undefined;
  return `<tr><th>${escapeHtml(v.name)}</th><td${changedClass(now, was)}>${now ?? '?'}</td><td class="addr">@${address}</td></tr>`;
}

function arrayRowsHtml(name, address, values, before) {
  const rows = [];
  const per = 8;
  for (let i = 0; i < values.length && rows.length < MAX_ROWS; i += per) {
    const cells = values.slice(i, i + per).map((v, k) => {
      const was = before ? word(before, address + i + k) : undefined;
      return `<span${changedClass(v, was)}>${v}</span>`;
    }).join(' ');
    rows.push(`<tr><th>${i === 0 ? escapeHtml(name) : ''}</th><td class="row">[${i}] ${cells}</td><td class="addr">@${address + i}</td></tr>`);
  }
  return rows.join('');
}

function framesHtml(state, before, info) {
  const frames = framesOf(state, info);
  if (!frames.length) return '<p class="none">no call active</p>';
  const parts = [];
  const hidden = (state.frameCount ?? frames.length) - frames.length;
  for (let i = frames.length - 1; i >= 0; --i) {
    const f = frames[i];
    if (hidden > 0 && i === FRAMES_OUTER - 1) parts.push(`<p class="none">… ${hidden} more calls …</p>`);
    const name = f.fn ? f.fn.name : `position ${info.kind === 't3' ? info.places.positions[f.callee] : f.callee}`;
    const back = info.kind === 't3'
      ? `instruction ${f.back} (line ${f.backLine})`
      : `position ${f.back} (line ${f.backLine})`;
    const vars = (f.fn ? f.fn.locals : []).map((v, k) => {
      const kind = k < f.fn.parameters ? 'param' : 'local';
      return variableHtml(v, f.bp - v.offset, state, before).replace('<tr>', `<tr class="${kind}">`);
    }).join('');
    parts.push(`<div class="frame" data-function="${escapeHtml(name)}"><div class="frame-head"><b>${escapeHtml(name)}</b> bp ${f.bp}, returns to ${back}</div>` +
      `<table class="vars">${vars}</table></div>`);
  }
  return parts.join('');
}

function globalsHtml(state, before, info) {
  if (!info.globals.length) return '<p class="none">no globals</p>';
  return `<table class="vars">${info.globals.map(g => variableHtml(g, GLOBALS + g.offset, state, before)).join('')}</table>`;
}

function regionHtml(title, from, to, state, before) {
  if (to < from) return `<div class="region"><div class="region-head">${title}: empty</div></div>`;
  const rows = [];
  const last = Math.min(to, from + MAX_ROWS - 1);
  for (let a = from; a <= last; ++a) {
    const v = state.memory[a];
    const was = before ? before.memory[a] : undefined;
    rows.push(`<tr${changedClass(v, was)}><td class="addr">${a}</td><td>${v}</td><td class="hex">${hex(v)}</td></tr>`);
  }
  const more = to > last ? `<p class="none">… ${to - last} more words</p>` : '';
  return `<div class="region"><div class="region-head">${title} (${from} to ${to})</div><table class="words">${rows.join('')}</table>${more}</div>`;
}

function memoryHtml(state, before, info) {
  const sp = info.kind === 't3' ? state.regs[registers.sp] : SAVE_STACK;
  const dataTop = info.globals.reduce((top, g) => Math.max(top, g.offset + g.size), 1);
  const frames = framesOf(state, info);
  const frameTop = Math.max(state.bp, ...frames.map(f => f.bp + 2));
  return [
    info.kind === 't3' ? regionHtml('save stack', SAVE_STACK + 1, sp, state, before) : '',
    regionHtml('globals', GLOBALS + 1, GLOBALS + dataTop - 1, state, before),
    regionHtml('frames', FRAMES + 1, Math.min(LAST_WORD, frameTop), state, before),
  ].join('');
}

function registersHtml(state, before) {
  const cells = state.regs.map((v, r) =>
    `<td data-register="${registerNames[r]}"${changedClass(v, before?.regs[r])}><span class="name">${registerNames[r]}</span> ${v}</td>`);
  const rows = [];
  for (let i = 0; i < registerNames.length; i += 4) rows.push(`<tr>${cells.slice(i, i + 4).join('')}</tr>`);
  const flags = ['Z', 'N', 'V'].map((f, k) => (state.flags & (1 << k) ? f : '-')).join('');
  return `<table class="registers">${rows.join('')}</table>` +
    `<div class="flags"${changedClass(state.flags, before?.flags)}>flags <span data-flags>${flags}</span></div>`;
}

// The target's register-save stack, from the word above its start up to sp, top first.
function saveStackHtml(state, before) {
  const sp = state.regs[registers.sp];
  if (sp <= SAVE_STACK) return '<p class="none">empty</p>';
  const items = [];
  for (let a = sp; a > SAVE_STACK && items.length < MAX_ROWS; --a) {
    const v = word(state, a);
    items.push(`<li${changedClass(v, before ? word(before, a) : undefined)}><span class="addr">@${a}</span> ${v}</li>`);
  }
  const more = sp - SAVE_STACK > items.length ? `<li class="none">… ${sp - SAVE_STACK - items.length} more</li>` : '';
  return `<ol class="stack" data-save-stack>${items.join('')}${more}</ol>`;
}

function icodeRegistersHtml(state, before) {
  const names = ['bp', 'rads', 'retv'];
  return `<table class="registers"><tr>${names.map((n, k) =>
    `<td data-register="${n}"${changedClass(state.regs[k], before?.regs[k])}><span class="name">${n}</span> ${state.regs[k]}</td>`).join('')}</tr></table>`;
}

function stackHtml(state, before) {
  if (!state.stack.length) return '<p class="none">empty</p>';
  const items = state.stack.map((v, i) => {
    const changed = !before || before.stack[i] !== v || i >= before.stack.length ? ' changed' : '';
    const mine = i >= state.base ? '' : ' below';
    return `<li class="${(mine + (before ? changed : '')).trim()}">${v}</li>`;
  });
  return `<ol class="stack" data-stack="${state.stack.join(',')}">${items.reverse().join('')}</ol>`;
}

function statsHtml(state) {
  const [instructions, loads, stores, calls] = state.stats;
  return `<table class="stats"><tr><th>instructions</th><td data-stat="instructions">${instructions}</td>` +
    `<th>loads</th><td data-stat="loads">${loads}</td><th>stores</th><td data-stat="stores">${stores}</td>` +
    `<th>calls</th><td data-stat="calls">${calls}</td></tr></table>`;
}

export function statusText(state) {
  if (state.status === status.stopped) return `stopped (status ${status.stopped})`;
  if (state.status > 0) return `error, status ${state.status}`;
  return 'ready';
}

// What an ended run's status means, for the mouse.
function statusTitle(state) {
  const known = statuses[state.status];
  return known ? ` title="${escapeHtml(known.meaning)}"` : '';
}

// The whole column of one machine; the memory words only when `memoryOpen`
// (their part is folded otherwise).
export function machineHtml(state, before, info, memoryOpen) {
  const head = `<div class="where">step <b data-steps>${state.ticks}</b>, source line <b data-line>${state.line || '—'}</b>, ` +
    `${info.kind === 't3' ? 'instruction' : 'position'} <b data-pc>${state.pc}</b> — <span data-status${statusTitle(state)}>${statusText(state)}</span></div>` +
    (state.error ? `<div class="machine-error" data-error>${escapeHtml(state.error)}</div>` : '');
  const own = info.kind === 't3'
    ? `<h4>Registers</h4>${registersHtml(state, before)}<h4>Save stack</h4>${saveStackHtml(state, before)}`
    : `<h4>Registers</h4>${icodeRegistersHtml(state, before)}<h4>Operand stack</h4>${stackHtml(state, before)}`;
  return head + own +
    `<h4>Call stack</h4><div class="frames">${framesHtml(state, before, info)}</div>` +
    `<h4>Globals</h4>${globalsHtml(state, before, info)}` +
    `<h4>Output</h4><pre class="output" data-output>${escapeHtml(shownOutput(state.output))}</pre>` +
    `<h4>Statistics</h4>${statsHtml(state)}` +
    `<details class="memory"${memoryOpen ? ' open' : ''}><summary>Memory</summary>${memoryOpen ? memoryHtml(state, before, info) : ''}</details>`;
}
