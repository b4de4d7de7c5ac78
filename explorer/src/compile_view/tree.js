// The syntax tree of a compile: the grammar procedures the parser ran,
// nested as they called each other, with the tokens as leaves. A token
// belongs to the procedure that consumed it: the one running when the
// lexer read the token after it (the parser looks one token ahead).
//
// Each node: {id, rule, enter, leave (event indices; leave = -1 when the
// compile stopped inside it), from, to (its source text, offsets, to
// excluded; from = to = -1 without tokens), positions (code positions of
// the instructions emitted while it ran), children, parent, depth}. A
// leaf: {id, token: {name, text, offset, length, line}, event, from, to,
// parent, depth}.

import { place } from './events.js';

const RULE = place('enter', 'rule'), EMIT_POS = place('emit', 'pos');

// A procedure's code positions: the instructions emitted from its enter
// to its leave, read from the list of all when asked for.
class Procedure {
  constructor(id, rule, enter, parent, emitted) {
    this.id = id;
    this.rule = rule;
    this.enter = enter;
    this.leave = -1;
    this.from = -1;
    this.to = -1;
    this.children = [];
    this.parent = parent;
    this.depth = parent ? parent.depth + 1 : -1;
    this.emitted = emitted;  // {positions: Int32Array, count}: shared by every node
    this.firstEmit = emitted.count;
    this.endEmit = -1;       // -1 while it runs
  }

  get positions() {
    const end = this.endEmit >= 0 ? this.endEmit : this.emitted.count;
    return Array.from(this.emitted.positions.subarray(this.firstEmit, end));
  }
}

export function buildTree(events) {
  let id = 0;
  const n = events.length;
  const emitted = { positions: new Int32Array(n), count: 0 };
  const root = new Procedure(id++, null, -1, null, emitted);
  root.leave = n;
  const nodes = [root];
  const stack = [root];
  let pending = -1;  // the event of the token read last, not yet consumed
  const top = () => stack[stack.length - 1];
  const addLeaf = (node, event) => {
    const token = events.at(event);
    const leaf = {
      id: id++, token, event, from: token.offset, to: token.offset + token.length,
      parent: node, depth: node.depth + 1, children: null,
    };
    node.children.push(leaf);
    nodes.push(leaf);
  };
  for (let i = 0; i < n; ++i) {
    const t = events.type(i);
    if (t === 'token') {
      if (pending >= 0) addLeaf(top(), pending);
      pending = i;
    } else if (t === 'enter') {
      const parent = top();
      const node = new Procedure(id++, events.texts[events.field(i, RULE)], i, parent, emitted);
      parent.children.push(node);
      nodes.push(node);
      stack.push(node);
    } else if (t === 'leave') {
      if (stack.length > 1) {
        const node = stack.pop();
        node.leave = i;
        node.endEmit = emitted.count;
      }
    } else if (t === 'emit') {
      emitted.positions[emitted.count++] = events.field(i, EMIT_POS);
    }
  }
  // The last token read: the procedure still running, or else the
  // outermost (the program, which looked at the end of the text).
  if (pending >= 0) addLeaf(stack.length > 1 ? top() : (root.children.find(c => c.children) || root), pending);
  // Source ranges, from the leaves up.
  const range = node => {
    if (!node.children) return;
    for (const c of node.children) {
      range(c);
      if (c.from < 0) continue;
      if (node.from < 0 || c.from < node.from) node.from = c.from;
      if (c.to > node.to) node.to = c.to;
    }
  };
  range(root);
  return { root, nodes };
}

// The innermost procedure whose source text holds `offset` (a node of the
// tree; the root when none does). A place between two tokens of a node
// is inside it.
export function nodeAt(tree, offset) {
  let node = tree.root;
  for (;;) {
    let next = null;
    for (const c of node.children) {
      if (!c.children || c.from < 0) continue;
      if (c.from <= offset && offset < Math.max(c.to, c.from + 1)) next = c;
    }
    if (!next) return node;
    node = next;
  }
}

// The path from the root's first child down to a node.
export function pathTo(node) {
  const path = [];
  for (let n = node; n && n.parent; n = n.parent) path.unshift(n);
  return path;
}
