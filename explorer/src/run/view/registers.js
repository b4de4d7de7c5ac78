// The registers: the target's 32 with its flags, the icode machine's bp,
// rads and retv.
import { changedClass } from './html.js';

export const registerNames = Array.from({ length: 32 }, (_, r) =>
  ({ 0: 'rz', 28: 'retv', 29: 'bp', 30: 'rads', 31: 'sp' })[r] || `r${r}`);

export function flagsText(flags) {
  return ['Z', 'N', 'V'].map((f, k) => (flags & (1 << k) ? f : '-')).join('');
}

export function targetRegistersHtml(state, before) {
  const cells = state.regs.map((v, r) =>
    `<td data-register="${registerNames[r]}"${changedClass(v, before?.regs[r])}><span class="name">${registerNames[r]}</span> ${v}</td>`);
  const rows = [];
  for (let i = 0; i < 32; i += 4) rows.push(`<tr>${cells.slice(i, i + 4).join('')}</tr>`);
  return `<table class="registers">${rows.join('')}</table>` +
    `<div class="flags"${changedClass(state.flags, before?.flags)}>flags <span data-flags>${flagsText(state.flags)}</span></div>`;
}

export function icodeRegistersHtml(state, before) {
  const names = ['bp', 'rads', 'retv'];
  return `<table class="registers"><tr>${names.map((n, k) =>
    `<td data-register="${n}"${changedClass(state.regs[k], before?.regs[k])}><span class="name">${n}</span> ${state.regs[k]}</td>`).join('')}</tr></table>`;
}
