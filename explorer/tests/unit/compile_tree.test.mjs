// The syntax tree of a compile, built from a hand-made trace of a
// five-line program: each procedure's source text and the code it emitted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildTree, nodeAt, pathTo } from '../../src/compile_view/tree.js';
import { trace, source, withError } from './fixtures/compile_trace.mjs';

const text = n => source.slice(n.from, n.to);
const find = (tree, rule, nth = 0) => tree.nodes.filter(n => n.rule === rule)[nth];

test('each procedure covers the text of the tokens it and its callees consumed', () => {
  const tree = buildTree(trace.events);
  const cases = [
    ['parse_program', 0, source],
    ['parse_declaration', 0, 'x;'],
    ['parse_variable_declaration', 0, ';'],
    ['parse_declaration', 1, 'main() {\n  x = 1;\n  if (x) print(x);\n}'],
    ['parse_statement', 0, 'x = 1;'],
    ['parse_statement', 1, 'if (x) print(x);'],
    ['parse_condition', 0, 'if (x)'],
    ['parse_statement', 2, 'print(x);'],
    ['parse_print_item', 0, 'x'],
    ['parse_expression', 0, '1'],
  ];
  for (const [rule, nth, want] of cases) assert.equal(text(find(tree, rule, nth)), want, `${rule} ${nth}`);
  // The one procedure that consumed no token has no text.
  assert.deepEqual([find(tree, 'parse_parameters').from, find(tree, 'parse_parameters').to], [-1, -1]);
});

test('leaves: every token once, in source order, under the procedure that consumed it', () => {
  const tree = buildTree(trace.events);
  const leaves = tree.nodes.filter(n => n.token);
  assert.equal(leaves.length, 21);
  assert.deepEqual(leaves.map(l => l.from), [...leaves.map(l => l.from)].sort((a, b) => a - b));
  const parentOf = (t, nth = 0) => leaves.filter(l => l.token.text === t)[nth].parent.rule;
  assert.equal(parentOf('x'), 'parse_declaration');
  assert.equal(parentOf('='), 'parse_assignment_or_call');
  assert.equal(parentOf('if'), 'parse_condition');
  assert.equal(parentOf('1'), 'parse_primary');
  assert.equal(parentOf(''), 'parse_program');  // the end of the text
});

test('code positions: what each procedure emitted, its callees included', () => {
  const tree = buildTree(trace.events);
  assert.deepEqual(find(tree, 'parse_statement', 0).positions, [7, 10]);
  assert.deepEqual(find(tree, 'parse_condition').positions, [13, 16]);
  assert.deepEqual(find(tree, 'parse_function_definition').positions, [4, 7, 10, 13, 16, 19, 22, 23]);
  assert.deepEqual(find(tree, 'parse_program').positions, [0, 3, 4, 7, 10, 13, 16, 19, 22, 23]);
});

test('the innermost procedure at a place in the source', () => {
  const tree = buildTree(trace.events);
  const cases = [[0, 'parse_declaration'], [14, 'parse_assignment_or_call'], [15, 'parse_assignment_or_call'],
    [18, 'parse_primary'], [24, 'parse_condition'], [36, 'parse_primary'], [40, 'parse_block'], [41, 'parse_program']];
  for (const [offset, want] of cases) assert.equal(nodeAt(tree, offset).rule, want, `at ${offset}`);
  assert.deepEqual(pathTo(nodeAt(tree, 18)).map(n => n.rule).slice(-3), ['parse_assignment_or_call', 'parse_expression', 'parse_primary']);
});

test('a compile stopped by a message leaves its procedures open', () => {
  const tree = buildTree(withError().events);
  const open = tree.nodes.filter(n => n.rule && n.leave < 0).map(n => n.rule);
  assert.deepEqual(open.slice(-3), ['parse_assignment_or_call', 'parse_expression', 'parse_primary']);
  assert.equal(text(find(tree, 'parse_statement')), 'x = 1;');
});
