// The registers: the target's 32 with its flags, the icode machine's bp,
// rads and retv. The target's names are the compiler's.
import { registers } from '../../generated/facts.js';
import { changedClass } from './html.js';

export const registerNames = registers.names;

export function flagsText(flags) {
  return ['Z', 'N', 'V'].map((f, k) => (flags & (1 << k) ? f : '-')).join('');
}

export function targetRegistersHtml(state, before) {
  const cells = state.regs.map((v, r) =>
    `<td data-register="${registerNames[r]}"${changedClass(v, before?.regs[r])}><span class="name">${registerNames[r]}</span> ${v}</td>`);
  const rows = [];
  for (let i = 0; i < registerNames.length; i += 4) rows.push(`<tr>${cells.slice(i, i + 4).join('')}</tr>`);
  return `<table class="registers">${rows.join('')}</table>` +
    `<div class="flags"${changedClass(state.flags, before?.flags)}>flags <span data-flags>${flagsText(state.flags)}</span></div>`;
}

export function icodeRegistersHtml(state, before) {
  const names = ['bp', 'rads', 'retv'];
  return `<table class="registers"><tr>${names.map((n, k) =>
    `<td data-register="${n}"${changedClass(state.regs[k], before?.regs[k])}><span class="name">${n}</span> ${state.regs[k]}</td>`).join('')}</tr></table>`;
}
