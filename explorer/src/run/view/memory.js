// Memory by region, each word in decimal and hex: the target's save stack,
// the globals, and the frames up to the innermost one's top.
import { FRAMES, GLOBALS, MAX_ROWS, MEMORY_WORDS, SAVE_STACK, changedClass, hex } from './html.js';
import { framesOf } from './frames.js';
import { registers } from '../../generated/facts.js';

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

export function memoryHtml(state, before, info) {
  const sp = info.kind === 't3' ? state.regs[registers.sp] : SAVE_STACK;
  const dataTop = info.globals.reduce((top, g) => Math.max(top, g.offset + g.size), 1);
  const frames = framesOf(state, info);
  const frameTop = Math.max(state.bp, ...frames.map(f => f.bp + 2));
  return [
    info.kind === 't3' ? regionHtml('save stack', SAVE_STACK + 1, sp, state, before) : '',
    regionHtml('globals', GLOBALS + 1, GLOBALS + dataTop - 1, state, before),
    regionHtml('frames', FRAMES + 1, Math.min(MEMORY_WORDS - 1, frameTop), state, before),
  ].join('');
}
