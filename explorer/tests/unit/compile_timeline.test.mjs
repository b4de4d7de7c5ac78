// The compile's time line: the state after each step of a hand-made trace
// of a five-line program, and every way of reaching a step giving the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Timeline } from '../../src/compile_view/timeline.js';
import { CompileEvents } from '../../src/compile_view/events.js';
import { trace, source, withError, objects } from './fixtures/compile_trace.mjs';

const ev = objects;
const stepAfter = pred => ev.findIndex(pred) + 1;
const ruleNames = (tl, s) => tl.rules(s).map(r => r.rule);

test('the events read back from their records as they were written, one by one', () => {
  assert.equal(trace.events.length, objects.length);
  assert.deepEqual(trace.events.toArray(), objects);
  // The assembly read from a text of one character per byte, as from bytes.
  const fromText = new CompileEvents({ ...trace.events, assembly: String.fromCharCode(...trace.events.assembly) });
  assert.deepEqual(fromText.toArray(), objects);
  const store = objects.findIndex(e => e.t === 'translate' && e.op === 'Store');
  assert.deepEqual([trace.events.type(store), trace.events.num(store, 'pos'), trace.events.text(store, 'op'), trace.events.num(store, 'asmLines')],
    ['translate', 10, 'Store', 2]);
});

test('step 0 shows nothing yet; the last step the whole compile', () => {
  const tl = new Timeline(trace);
  const s = tl.at(0);
  assert.equal(tl.token(s), null);
  assert.deepEqual(tl.rules(s), []);
  assert.deepEqual(tl.code(s), []);
  const end = tl.at(tl.length);
  assert.equal(tl.tokensRead(end).length, 21);
  assert.equal(tl.token(end).name, 'tkEOF');
  assert.deepEqual(end.globals.map(g => [g.name, g.kind, g.addr, g.count]), [['main', 3, 4, 0], ['x', 2, 2001, 0]]);
  assert.equal(tl.assembly(end).length, 12);
  assert.equal(end.pass, 'functions');
});

test('the current token, the text consumed and the rule stack with its grammar', () => {
  const tl = new Timeline(trace);
  // Just after "=" of "x = 1;" is read.
  const k = stepAfter(e => e.t === 'token' && e.text === '=');
  const s = tl.at(k);
  assert.deepEqual(tl.token(s), { index: 7, t: 'token', kind: 54, name: 'tkEQ', text: '=', line: 3, offset: 16, length: 1 });
  assert.equal(source.slice(0, tl.place(s).consumed), 'x;\nmain() {\n  x ');
  assert.deepEqual(ruleNames(tl, s), ['parse_program', 'parse_declaration', 'parse_function_definition',
    'parse_block', 'parse_statement_list', 'parse_statement', 'parse_assignment_or_call']);
  assert.equal(tl.rules(s)[0].grammar, 'program = { declaration } tkEOF');
  assert.deepEqual(tl.tokensRead(s, 3).map(t => t.text), ['{', 'x', '=']);
});

test('symbols: each added or looked up is marked; a lookup brings the entry as it is now', () => {
  const tl = new Timeline(trace);
  const added = tl.at(stepAfter(e => e.t === 'symbol' && e.name === 'x'));
  assert.deepEqual(added.touched, { table: 'global', index: 2, op: 'add', name: 'x' });
  assert.deepEqual(added.globals.map(g => [g.index, g.name, g.addr]), [[1, 'main', 0], [2, 'x', 2001]]);
  const found = tl.at(stepAfter(e => e.t === 'symbol' && e.op === 'lookup'));
  assert.deepEqual(found.touched, { table: 'global', index: 1, op: 'lookup', name: 'main' });
  assert.equal(found.globals[0].addr, 4);
  assert.equal(found.fn, 'main');
});

test('an operand to be patched is open until its patch, then shows its target', () => {
  const tl = new Timeline(trace);
  const jz = ev.findIndex(e => e.t === 'emit' && e.op === 'Jz');
  const patch = ev.findIndex(e => e.t === 'patch' && e.why === 'jump');
  const jzAt = k => tl.code(tl.at(k)).find(c => c.op === 'Jz');
  assert.equal(jzAt(jz), undefined);
  assert.deepEqual(jzAt(jz + 1).operands, [{ value: 0, open: true, why: 'jump' }]);
  assert.equal(jzAt(jz + 1).last, true);
  assert.equal(jzAt(patch).operands[0].open, true);
  assert.deepEqual(jzAt(patch + 1).operands, [{ value: 23, open: false, patched: { why: 'jump', old: 0 }, justPatched: true }]);
  assert.equal(jzAt(patch + 2).operands[0].justPatched, false);
  // The start-up Call waits for main's address.
  const call = tl.code(tl.at(3))[0];
  assert.deepEqual([call.op, call.operands[0].open, call.operands[0].why], ['Call', true, 'function']);
  // An instruction whose operand no patch touches is never open.
  assert.deepEqual(tl.code(tl.at(tl.length)).find(c => c.op === 'Lit').operands, [{ value: 1 }]);
});

test('the code generator: its pass, the operand stack and registers, the assembly tied to icode', () => {
  const tl = new Timeline(trace);
  const k = stepAfter(e => e.t === 'translate' && e.op === 'Store');
  const s = tl.at(k);
  assert.equal(s.pass, 'functions');
  const t = tl.translation(s);
  assert.deepEqual([t.before.stack, t.after.registers], [['1'], 1]);
  assert.deepEqual(tl.assembly(s, 2).map(l => [l.text, l.pos, l.op, l.last]), [['  li r1, 1', 10, 'Store', true], ['  sw r1, x', 10, 'Store', true]]);
  assert.equal(tl.assembly(s).length, 6);
});

test('a message ends the view with the token and the rule that were current', () => {
  const t = withError();
  const tl = new Timeline(t);
  const end = tl.at(tl.length);
  assert.deepEqual([end.error.text, end.error.line, end.error.token.text, end.error.token.offset, end.error.rule],
    ['syntax error', 3, ';', 19, 'parse_primary']);
  assert.equal(tl.at(tl.length - 1).error, null);
});

// A state as plain data, to compare two ways of reaching it.
const shape = (tl, s) => JSON.stringify([s, tl.token(s), tl.rules(s), tl.code(s), tl.assembly(s), tl.translation(s)]);

test('any step, reached forwards, backwards or by a jump, equals a fresh walk to it', () => {
  for (const every of [1, 4, 128]) {
    const tl = new Timeline(trace, every);
    const fresh = k => shape(tl, tl.walk(k));
    const start = shape(tl, tl.at(0));
    for (let k = 0; k <= tl.length; ++k) assert.equal(shape(tl, tl.at(k)), fresh(k), `forward ${k}`);
    for (let k = tl.length; k >= 0; --k) assert.equal(shape(tl, tl.at(k)), fresh(k), `back ${k}`);
    assert.equal(shape(tl, tl.at(0)), start);
    let seed = 7;
    for (let n = 0; n < 300; ++n) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const k = seed % (tl.length + 1);
      assert.equal(shape(tl, tl.at(k)), fresh(k), `seek ${k} (every ${every})`);
    }
  }
});

test('moves: token, statement, instruction, into and out of a rule, the cursor; each backwards', () => {
  const tl = new Timeline(trace);
  const kindAt = k => ev[k - 1]?.t;
  const eq = ev.findIndex(e => e.t === 'token' && e.text === '=') + 1;
  // Forward and back one token.
  assert.equal(ev[tl.move(eq, 'token') - 1].text, '1');
  assert.equal(ev[tl.move(eq, 'token', true) - 1].text, 'x');
  // Statements: the parser's, then each source line of the code generator.
  const st = tl.move(0, 'statement');
  assert.deepEqual([kindAt(st), ev[st - 1].rule], ['enter', 'parse_statement']);
  assert.equal(ev[tl.move(st, 'statement') - 1].rule, 'parse_statement');
  assert.equal(tl.move(st, 'statement', true), 0);
  // Instructions.
  const firstEmit = tl.move(0, 'emit');
  assert.equal(ev[firstEmit - 1].op, 'Call');
  assert.equal(tl.move(firstEmit, 'emit', true), 0);
  // Back from the last translation: the one before it.
  const lastEmit = tl.move(tl.length, 'emit', true);
  assert.deepEqual([kindAt(lastEmit), ev[lastEmit - 1].op], ['translate', 'Print']);
  // Into the next rule; out of the current one to the step after its leave,
  // back out to the step before its enter.
  const into = tl.move(eq, 'into');
  assert.equal(ev[into - 1].rule, 'parse_expression');
  const out = tl.move(into, 'out');
  assert.deepEqual([kindAt(out), ev[out - 1].rule], ['leave', 'parse_expression']);
  assert.deepEqual(ruleNames(tl, tl.at(out)), ruleNames(tl, tl.at(into)).slice(0, -1));
  assert.equal(tl.move(out - 1, 'out', true), into - 1);
  // To the cursor: the lexer reaching "print" (offset 30, or a space before it).
  const print = ev.findIndex(e => e.t === 'token' && e.text === 'print') + 1;
  assert.equal(tl.move(0, 'cursor', false, 32), print);
  assert.equal(tl.move(0, 'cursor', false, 29), print);
  assert.equal(tl.move(print, 'cursor', false, 32), print);
  assert.equal(tl.move(tl.length, 'cursor', true, 32), print);
  assert.equal(tl.move(0, 'cursor', true, 32), 0);
  // Ends.
  assert.equal(tl.move(tl.length, 'step'), tl.length);
  assert.equal(tl.move(0, 'step', true), 0);
  assert.equal(tl.move(0, 'token', true), 0);
});
