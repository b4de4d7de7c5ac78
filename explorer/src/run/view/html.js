// What the parts of a machine's column share: escaping, the hex form of a
// word, the "changed" mark of what differs from the state shown before,
// and the memory map's regions (the compiler's, from the facts module).
import { memoryMap } from '../../generated/facts.js';

export { escapeHtml } from '../../html.js';

export const SAVE_STACK = memoryMap.saveStack, GLOBALS = memoryMap.globals, FRAMES = memoryMap.frames;
export const MEMORY_WORDS = memoryMap.words;
export const MAX_ROWS = 64;
export const hex = v => '0x' + (v >>> 0).toString(16).toUpperCase().padStart(8, '0');

export function changedClass(now, before) {
  return before !== undefined && now !== before ? ' class="changed"' : '';
}

// The word at an address of a state's memory; undefined outside memory.
export function word(state, address) {
  return address >= 0 && address < MEMORY_WORDS ? state.memory[address] : undefined;
}
