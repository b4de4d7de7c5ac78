// The object file as lines to read: the header's eight 16-bit words by
// name, then the code bytes grouped by instruction with the opcode's name
// and operands. Each line carries the code position it shows (-1 for the
// header).
import { objectFile, opcodes } from './generated/facts.js';

const headerNames = ['magic', 'version', 'code top', 'data top', 'reserved', 'reserved', 'reserved', 'reserved'];
const headerSize = objectFile.headerBytes;
const codeOffset = headerSize - 1;  // the code byte at position p stands at file offset codeOffset + p

const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

function byteText(bytes, from, to) {
  const parts = [];
  for (let i = from; i < to; ++i) parts.push(hex(bytes[i], 2));
  return parts.join(' ');
}

function headerLines(bytes) {
  const lines = [];
  for (let w = 0; w < headerNames.length; ++w) {
    const at = 2 * w;
    if (at >= bytes.length) break;
    const end = Math.min(at + 2, bytes.length);
    const value = end - at === 2 ? (bytes[at] << 8) | bytes[at + 1] : null;
    const shown = value === null ? '(cut short)' : w === 0 ? `0x${hex(value, 4)}` : String(value);
    const text = `${hex(at, 4)}  ${byteText(bytes, at, end).padEnd(15)}  ${headerNames[w]} = ${shown}`;
    lines.push({ position: -1, describe: () => ({ text }) });
  }
  return lines;
}

// Lines of the object file `bytes` (a Uint8Array).
export function objectLines(bytes) {
  const lines = headerLines(bytes);
  for (let at = headerSize; at < bytes.length;) {
    const { name, size } = opcodes[bytes[at]] || { name: '?', size: 1 };
    const end = Math.min(at + size, bytes.length);
    lines.push({ position: at - codeOffset, describe: describer(bytes, at, end, name, size) });
    at = end;
  }
  return lines;
}

// The text of one instruction's line, made when it is shown.
function describer(bytes, at, end, name, size) {
  return () => {
    const operands = [];
    for (let i = at + 1; i + 1 < end; i += 2) operands.push((bytes[i] << 8) | bytes[i + 1]);
    return {
      text: `${hex(at, 4)}  ${byteText(bytes, at, end).padEnd(15)}  ${String(at - codeOffset).padStart(5)} `,
      op: name, rest: ` ${operands.join(' ')}${end - at < size ? ' (cut short)' : ''}`,
    };
  };
}
