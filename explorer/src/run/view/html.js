// What the parts of a machine's column share: escaping, the hex form of a
// word, the "changed" mark of what differs from the state shown before,
// and the memory map's regions.
export const SAVE_STACK = 1000, GLOBALS = 2000, FRAMES = 3000;
export const MEMORY_WORDS = 65536;
export const MAX_ROWS = 64;

export const escapeHtml = text => String(text).replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
export const hex = v => '0x' + (v >>> 0).toString(16).toUpperCase().padStart(8, '0');

export function changedClass(now, before) {
  return before !== undefined && now !== before ? ' class="changed"' : '';
}

// The word at an address of a state's memory; undefined outside memory.
export function word(state, address) {
  return address >= 0 && address < MEMORY_WORDS ? state.memory[address] : undefined;
}
