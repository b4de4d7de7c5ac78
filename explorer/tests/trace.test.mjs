// The page's traced compile (window.explorer.compileTrace()) of one small
// program, worked out by hand:
//
//   main() { a = 1; }
//
// Its tokens, indexed from 0: main ( ) { a = 1 ; } and the end of the text,
// all on line 1. Its code: the start-up Call 1 at 1 and Stop at 4, before
// any token (-1); Func at 5 once ")" (2) is read; then the assignment to the
// local a, which its first use declares: Lval at 10 after "=" (5), Lit 1 at
// 13 after "1" (6), Set at 16 after ";" (7); Ret0 at 17 after the end (9).
// Its patches: the Func's count of locals at 8 (1 local), then the
// resolution, in code order: the start-up Call's callee at 2 made main's
// position 5, the Lval's frame index 1 at 11 made its offset 1 - 1 + 1 = 1.
// Its one global is main, a function (kind 3) at 5 with no parameters; its
// one definition has the local a at frame index 1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, fragmentOf } from './browser.mjs';

const source = 'main() { a = 1; }';

let browser;
let trace;
before(async () => {
  browser = await launch();
  const { page } = await openPage(browser, fragmentOf(source));
  // The events read in the page, one object each.
  trace = await page.evaluate(async () => {
    const t = await window.explorer.compileTrace();
    return { ...t, events: t.events.toArray() };
  });
});
after(() => browser?.close());

const kinds = { identifier: 10, number: 11, end: 13, assign: 54, semicolon: 67, lparen: 68, rparen: 69, lbrace: 72, rbrace: 73 };

test('the tokens, as the lexer reads them alone', () => {
  const k = kinds;
  assert.deepEqual(trace.tokens.map(({ kind, text, line }) => ({ kind, text, line })), [
    { kind: k.identifier, text: 'main', line: 1 },
    { kind: k.lparen, text: '(', line: 1 },
    { kind: k.rparen, text: ')', line: 1 },
    { kind: k.lbrace, text: '{', line: 1 },
    { kind: k.identifier, text: 'a', line: 1 },
    { kind: k.assign, text: '=', line: 1 },
    { kind: k.number, text: '1', line: 1 },
    { kind: k.semicolon, text: ';', line: 1 },
    { kind: k.rbrace, text: '}', line: 1 },
    { kind: k.end, text: '', line: 1 },
  ]);
  assert.equal(trace.lexError, null);
});

test('the code, each instruction with its line and the token read last', () => {
  assert.deepEqual(trace.code.map(({ pos, op, line, token }) => ({ pos, op, line, token })), [
    { pos: 1, op: 'Call', line: 1, token: -1 },
    { pos: 4, op: 'Stop', line: 1, token: -1 },
    { pos: 5, op: 'Func', line: 1, token: 2 },
    { pos: 10, op: 'Lval', line: 1, token: 5 },
    { pos: 13, op: 'Lit', line: 1, token: 6 },
    { pos: 16, op: 'Set', line: 1, token: 7 },
    { pos: 17, op: 'Ret0', line: 1, token: 9 },
  ]);
});

test('the patches, in the order written', () => {
  assert.deepEqual(trace.patches.map(({ pos, value }) => ({ pos, value })),
    [{ pos: 8, value: 1 }, { pos: 2, value: 5 }, { pos: 11, value: 1 }]);
});

test('the globals and the functions with their locals', () => {
  assert.deepEqual(trace.globals.map(({ name, kind, addr, count }) => ({ name, kind, addr, count })),
    [{ name: 'main', kind: 3, addr: 5, count: 0 }]);
  assert.deepEqual(trace.functions.map(({ name, locals }) => ({ name, locals: locals.map(({ name, addr }) => ({ name, addr })) })),
    [{ name: 'main', locals: [{ name: 'a', addr: 1 }] }]);
});

test('the events agree with the tables: one emit per instruction, one patch event per patch', () => {
  const emits = trace.events.filter(e => e.t === 'emit');
  assert.deepEqual(emits.map(e => [e.pos, e.op]), trace.code.map(c => [c.pos, c.op]));
  const patches = trace.events.filter(e => e.t === 'patch');
  assert.deepEqual(patches.map(e => [e.pos, e.value, e.why]), [[8, 1, 'frame'], [2, 5, 'function'], [11, 1, 'local']]);
  assert.equal(trace.events.filter(e => e.t === 'enter').length, trace.events.filter(e => e.t === 'leave').length);
});
