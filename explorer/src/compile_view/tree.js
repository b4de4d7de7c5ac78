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

export function buildTree(events) {
  let id = 0;
  const root = { id: id++, rule: null, enter: -1, leave: events.length, from: -1, to: -1, positions: [], children: [], parent: null, depth: -1 };
  const nodes = [root];
  const stack = [root];
  let pending = null;  // the token read last, not yet consumed: {event, e}
  const top = () => stack[stack.length - 1];
  const addLeaf = (node, p) => {
    const leaf = {
      id: id++, token: p.e, event: p.event, from: p.e.offset, to: p.e.offset + p.e.length,
      parent: node, depth: node.depth + 1, children: null,
    };
    node.children.push(leaf);
    nodes.push(leaf);
  };
  for (let i = 0; i < events.length; ++i) {
    const e = events[i];
    if (e.t === 'token') {
      if (pending) addLeaf(top(), pending);
      pending = { event: i, e };
    } else if (e.t === 'enter') {
      const parent = top();
      const node = { id: id++, rule: e.rule, enter: i, leave: -1, from: -1, to: -1, positions: [], children: [], parent, depth: parent.depth + 1 };
      parent.children.push(node);
      nodes.push(node);
      stack.push(node);
    } else if (e.t === 'leave') {
      if (stack.length > 1) stack.pop().leave = i;
    } else if (e.t === 'emit') {
      for (const n of stack) n.positions.push(e.pos);
    }
  }
  // The last token read: the procedure still running, or else the
  // outermost (the program, which looked at the end of the text).
  if (pending) addLeaf(stack.length > 1 ? top() : (root.children.find(c => c.children) || root), pending);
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
