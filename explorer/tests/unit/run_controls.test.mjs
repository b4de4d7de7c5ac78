// Which control a key press means, and what the worker hands the module.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { controlOfKey } from '../../src/run/controls.js';
import { driveOf, symbolsText } from '../../src/run/session_api.js';

const key = (k, mods = {}) => ({ key: k, code: '', shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...mods });

test('function keys, their Shift forms and the Alt+letter keys', () => {
  const cases = [
    [key('F2'), 'reset'], [key('F7'), 'step'], [key('F7', { shiftKey: true }), 'back'],
    [key('F8'), 'line'], [key('F8', { shiftKey: true }), 'backLine'], [key('F10'), 'over'],
    [key('F10', { shiftKey: true }), 'backOver'], [key('F11'), 'out'], [key('F11', { shiftKey: true }), 'backOut'],
    [key('F5'), 'run'], [key('F5', { shiftKey: true }), 'backRun'], [key('F6'), 'pause'], [key('F4'), 'cursor'],
    [key('F9'), 'toggle'],
    // Alt+letter by the key's place, whatever character it types.
    [key('å', { altKey: true, code: 'KeyI' }), 'step'], [key('I', { altKey: true, shiftKey: true, code: 'KeyI' }), 'back'],
    [key('z', { altKey: true, code: 'KeyZ' }), 'reset'],
    // None: Ctrl or Meta held, a key of no control, Alt with no letter.
    [key('F7', { ctrlKey: true }), null], [key('F7', { metaKey: true }), null], [key('F3'), null], [key('x'), null],
    [key('F7', { altKey: true, code: 'F7' }), null], [key('F2', { shiftKey: true }), null],
  ];
  for (const [event, op] of cases) assert.equal(controlOfKey(event)?.op ?? null, op, JSON.stringify(event));
});

test('what the worker hands the module: the machines driven, the symbols as lines', () => {
  assert.deepEqual([driveOf(['t3']), driveOf(['icode']), driveOf(['t3', 'icode'])], [0, 1, 2]);
  const functions = [{ name: 'add', position: 5, parameters: 2, locals: [{ name: 'a', offset: 3, size: 1 }, { name: 'v', offset: 13, size: 10 }] }];
  assert.equal(symbolsText(functions, [{ name: 'g', offset: 1, size: 1 }]), 'f add 5 2\nl a 3 1\nl v 13 10\ng g 1 1');
  assert.equal(symbolsText(), '');
});
