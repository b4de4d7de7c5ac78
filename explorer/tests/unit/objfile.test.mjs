// The object file view on hand-made bytes: the header's words by name,
// then one line per instruction at its code position (file offset 15 + p),
// with the opcode's name and its 16-bit big-endian operands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { objectLines } from '../../src/objfile.js';

const header = [0x2d, 0xef, 0x00, 0x01, 0x00, 0x0b, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0];
// Call 5; Stop; Func 0 0; Lit 300; Ret0 (code positions 1, 4, 5, 10, 13).
const code = [0x0a, 0x00, 0x05, 0x0f, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2c, 0x0d];

const shown = bytes => objectLines(Uint8Array.from(bytes)).map(l => {
  const d = l.describe();
  return [l.position, d.op === undefined ? d.text : `${d.text}${d.op}${d.rest}`];
});

test('the header by name, then each instruction with its operands', () => {
  assert.deepEqual(shown([...header, ...code]), [
    [-1, '0000  2D EF            magic = 0x2DEF'],
    [-1, '0002  00 01            version = 1'],
    [-1, '0004  00 0B            code top = 11'],
    [-1, '0006  00 01            data top = 1'],
    [-1, '0008  00 00            reserved = 0'],
    [-1, '000A  00 00            reserved = 0'],
    [-1, '000C  00 00            reserved = 0'],
    [-1, '000E  00 00            reserved = 0'],
    [1, '0010  0A 00 05             1 Call 5'],
    [4, '0013  0F                   4 Stop '],
    [5, '0014  0B 00 00 00 00       5 Func 0 0'],
    [10, '0019  00 01 2C            10 Lit 300'],
    [13, '001C  0D                  13 Ret0 '],
  ]);
});

test('a file cut short: in the header, and within an instruction', () => {
  assert.deepEqual(shown([0x2d, 0xef, 0x00]), [
    [-1, '0000  2D EF            magic = 0x2DEF'],
    [-1, '0002  00               version = (cut short)'],
  ]);
  assert.deepEqual(shown([...header, 0x0b, 0x00, 0x02, 0x00]).slice(8), [
    [1, '0010  0B 00 02 00          1 Func 2 (cut short)'],
  ]);
  assert.deepEqual(shown([]), []);
});

test('a byte that is no opcode is a line of its own', () => {
  assert.deepEqual(shown([...header, 0x20, 0xff, 0x0f]).slice(8), [
    [1, '0010  20                   1 ? '],
    [2, '0011  FF                   2 ? '],
    [3, '0012  0F                   3 Stop '],
  ]);
});
