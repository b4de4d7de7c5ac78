// The reference lines that the tips show: one for every opcode the object
// file can hold, each line naming what it explains first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as reference from '../../src/reference.js';
import { objectLines } from '../../src/objfile.js';

const startsWithKey = (key, text) => text.startsWith(`${key}:`) || text.startsWith(`${key} `);

test('every opcode of the object file has a reference line', () => {
  // Each opcode byte alone in the code of an object file.
  const nameOf = op => objectLines(Uint8Array.from([...Array(16).fill(0), op, 0, 0, 0, 0]))[8].describe().op;
  const names = Array.from({ length: 32 }, (_, op) => nameOf(op));
  assert.equal(nameOf(32), '?');
  const distinct = new Set(names);
  assert.equal(distinct.size, 32);
  for (const name of distinct) assert.ok(reference.icode[name] && startsWithKey(name, reference.icode[name]), name);
  assert.deepEqual(Object.keys(reference.icode).sort(), [...distinct].sort());
});

test('each reference line names its key first', () => {
  for (const table of [reference.icode, reference.target]) {
    for (const [key, text] of Object.entries(table)) assert.ok(startsWithKey(key, text), `${key}: ${text}`);
  }
});

test('every jump condition that the jmp line lists has a line of its own', () => {
  const listed = reference.target.jmp.match(/\(([^)]*)\)/)[1].split(', ');
  assert.deepEqual(listed, ['always', 'eq', 'neq', 'lt', 'le', 'gt', 'ge']);
  for (const cond of listed) assert.ok(reference.target[cond], cond);
});
