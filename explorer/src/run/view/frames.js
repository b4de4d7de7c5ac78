// The call frames, innermost first, each with its parameters and locals by
// name, and the globals; a variable is one row, an array rows of eight.
import { GLOBALS, MAX_ROWS, changedClass, escapeHtml, word } from './html.js';

const FRAMES_OUTER = 16;  // of a deep call stack the worker sends the 16 outermost frames and the innermost

// The frames of a state, outermost first: {fn, name, position, bp, back,
// backLine}. The worker sends each as [callee position, return position,
// bp at the call, callee name, return line]; `fn` is the compile's record
// of the function (its locals), found by the callee's code position.
export function framesOf(state, info) {
  return state.frames.map(([position, back, bpAtCall, name, backLine]) => {
    const fn = info.functions.find(f => f.position === position) || null;
    const size = fn ? fn.locals.length + 1 : 1;
    return { fn, name: name || `position ${position}`, position, bp: bpAtCall + size, back, backLine };
  });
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

export function framesHtml(state, before, info) {
  const frames = framesOf(state, info);
  if (!frames.length) return '<p class="none">no call active</p>';
  const parts = [];
  const hidden = (state.frameCount ?? frames.length) - frames.length;
  for (let i = frames.length - 1; i >= 0; --i) {
    const f = frames[i];
    if (hidden > 0 && i === FRAMES_OUTER - 1) parts.push(`<p class="none">… ${hidden} more calls …</p>`);
    const back = f.backLine ? `line ${f.backLine} (position ${f.back})` : `position ${f.back}`;
    const vars = (f.fn ? f.fn.locals : []).map((v, k) => {
      const kind = k < f.fn.parameters ? 'param' : 'local';
      return variableHtml(v, f.bp - v.offset, state, before).replace('<tr>', `<tr class="${kind}">`);
    }).join('');
    parts.push(`<div class="frame" data-function="${escapeHtml(f.name)}"><div class="frame-head"><b>${escapeHtml(f.name)}</b> bp ${f.bp}, returns to ${back}</div>` +
      `<table class="vars">${vars}</table></div>`);
  }
  return parts.join('');
}

export function globalsHtml(state, before, info) {
  if (!info.globals.length) return '<p class="none">no globals</p>';
  return `<table class="vars">${info.globals.map(g => variableHtml(g, GLOBALS + g.offset, state, before)).join('')}</table>`;
}
