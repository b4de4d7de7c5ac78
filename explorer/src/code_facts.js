// What the page reads off a compile's code: the instructions of its
// object file, each with its code position, opcode name and operands, and
// which opcodes take a code position as their operand. Pure functions.
import { objectFile, opcodes } from './generated/facts.js';

// The code byte at position p stands at this offset of the object file.
const codeOffset = objectFile.headerBytes - 1;

// The instructions of an object file given as one character per byte
// (null: none written): [{position, name, operands}].
export function instructions(out) {
  const list = [];
  if (!out) return list;
  for (let at = objectFile.headerBytes; at < out.length;) {
    const op = opcodes[out.charCodeAt(at) & 0xff] || { name: '?', size: 1 };
    const operands = [];
    for (let i = at + 1; i + 1 < at + op.size && i + 1 < out.length; i += 2) {
      operands.push(((out.charCodeAt(i) & 0xff) << 8) | (out.charCodeAt(i + 1) & 0xff));
    }
    list.push({ position: at - codeOffset, name: op.name, operands });
    at += Math.max(1, op.size);
  }
  return list;
}

// The opcodes whose one operand is a code position: the reference names
// that operand p ("Jz p: ... continue at code position p").
export const positionOpcodes = new Set(
  opcodes.filter(o => o.operands === 1 && o.text.startsWith(`${o.name} p:`)).map(o => o.name));

// The opcodes whose one operand is a local's frame offset f.
export const localOpcodes = new Set(
  opcodes.filter(o => o.operands === 1 && o.text.startsWith(`${o.name} f:`)).map(o => o.name));
