// The syntax tree in its pane: one row per procedure the parser ran and
// per token, indented by depth, each procedure opened or closed with its
// triangle. The mouse on a row, or the keyboard's cursor (arrow keys),
// chooses its node; a click or Enter also goes to its first step.
// A big tree starts closed below a few levels; the chosen node's
// ancestors always open.
import { escapeHtml } from '../html.js';
import { tokenText } from './draw.js';

const OPEN_ALL_BELOW = 1500;  // nodes: a smaller tree starts all open
const OPEN_DEPTH = 3;
const MAX_ROWS = 4000;

const snippet = (source, node) => {
  if (node.from < 0) return '';
  const text = source.slice(node.from, Math.min(node.to, node.from + 40)).replace(/\s+/g, ' ');
  return node.to - node.from > 40 ? text + '…' : text;
};

export class TreeView {
  // section: the pane; on.select(node | null, how): how is 'mouse',
  // 'cursor', 'activate' or 'editor'.
  constructor(section, on) {
    this.section = section;
    this.on = on;
    section.classList.add('compile-tree');
    section.innerHTML = `<h2>Syntax tree</h2><p class="cv-hint">The grammar rules the parser ran, with the tokens as leaves. Point at a rule or move with the arrow keys; Enter goes to it in the compile view.</p>
      <div class="cv-tree" role="tree" tabindex="0" aria-label="syntax tree" data-tree></div>`;
    this.element = section.querySelector('[data-tree]');
    this.tree = null;
    this.source = '';
    this.open = new Set();
    this.cursor = null;   // the node of the keyboard's cursor
    this.hovered = null;
    this.rows = [];
    this.element.addEventListener('mouseover', e => {
      const node = this.nodeOf(e);
      if (node && node !== this.hovered) {
        this.hovered = node;
        this.on.select(node, 'mouse');
      }
    });
    this.element.addEventListener('mouseleave', () => {
      this.hovered = null;
      this.on.select(this.cursor, 'cursor');
    });
    this.element.addEventListener('click', e => {
      const node = this.nodeOf(e);
      if (!node) return;
      if (e.target.closest('.cv-twist') && node.children && node.children.length) {
        this.toggle(node);
        return;
      }
      this.moveTo(node, 'activate');
    });
    this.element.addEventListener('keydown', e => this.key(e));
  }

  show(tree, source) {
    this.tree = tree;
    this.source = source || '';
    this.open = new Set();
    this.cursor = null;
    this.hovered = null;
    if (tree) {
      const all = tree.nodes.length < OPEN_ALL_BELOW;
      for (const n of tree.nodes) if (n.children && n.parent && (all || n.depth < OPEN_DEPTH)) this.open.add(n);
    }
    this.render();
  }

  refresh() {
    this.render();
  }

  // The rows in sight, in order.
  visible() {
    const rows = [];
    const walk = node => {
      for (const c of node.children) {
        if (rows.length >= MAX_ROWS) return;
        rows.push(c);
        if (c.children && this.open.has(c)) walk(c);
      }
    };
    if (this.tree) walk(this.tree.root);
    return rows;
  }

  render() {
    if (this.section.hidden) return;
    if (!this.tree) {
      this.element.innerHTML = '<p class="cv-none">no tree: the compiler gave no trace</p>';
      return;
    }
    this.rows = this.visible();
    const html = this.rows.map(n => this.rowHtml(n));
    if (this.rows.length >= MAX_ROWS) html.push(`<p class="cv-muted">the first ${MAX_ROWS} rows; close a rule to see further</p>`);
    this.element.innerHTML = html.join('');
    this.mark();
  }

  rowHtml(n) {
    const pad = `style="padding-left:${n.depth * 1.1 + 0.3}em"`;
    if (n.token) {
      return `<div class="cv-node cv-leaf" role="treeitem" aria-level="${n.depth + 1}" id="cv-node-${n.id}" data-id="${n.id}" ${pad}>` +
        `<span class="cv-twist"></span><code>${escapeHtml(tokenText(n.token))}</code> <span class="cv-kind">${escapeHtml(n.token.name)}</span></div>`;
    }
    const has = n.children.length > 0;
    const open = this.open.has(n);
    return `<div class="cv-node" role="treeitem" aria-level="${n.depth + 1}"${has ? ` aria-expanded="${open}"` : ''} id="cv-node-${n.id}" data-id="${n.id}" ${pad}>` +
      `<span class="cv-twist" aria-hidden="true">${has ? (open ? '▾' : '▸') : ''}</span><span class="cv-rule">${escapeHtml(n.rule)}</span>` +
      ` <span class="cv-snippet">${escapeHtml(snippet(this.source, n))}</span>${n.leave < 0 ? ' <span class="cv-muted">(stopped here)</span>' : ''}</div>`;
  }

  nodeOf(event) {
    const row = event.target.closest?.('.cv-node');
    return row && this.tree ? this.tree.nodes[Number(row.dataset.id)] : null;
  }

  // Marks the cursor's row.
  mark() {
    for (const r of this.element.querySelectorAll('.cv-node.cv-cursor')) r.classList.remove('cv-cursor');
    if (!this.cursor) {
      this.element.removeAttribute('aria-activedescendant');
      return;
    }
    const row = this.element.querySelector(`#cv-node-${this.cursor.id}`);
    if (!row) return;
    row.classList.add('cv-cursor');
    row.setAttribute('aria-selected', 'true');
    this.element.setAttribute('aria-activedescendant', row.id);
    const top = row.offsetTop, h = row.offsetHeight, box = this.element;
    if (top < box.scrollTop || top + h > box.scrollTop + box.clientHeight) box.scrollTop = Math.max(0, top - box.clientHeight / 3);
  }

  toggle(node) {
    if (this.open.has(node)) this.open.delete(node); else this.open.add(node);
    this.render();
  }

  // Chooses a node from outside (the editor's cursor): its ancestors open.
  select(node, how) {
    if (node === this.cursor) return;
    this.cursor = node;
    let changed = false;
    for (let p = node ? node.parent : null; p && p.parent; p = p.parent) {
      if (!this.open.has(p)) {
        this.open.add(p);
        changed = true;
      }
    }
    if (changed) this.render(); else this.mark();
    this.on.select(node, how);
  }

  moveTo(node, how) {
    this.cursor = null;
    this.select(node, how);
  }

  key(e) {
    if (!this.tree) return;
    const rows = this.rows;
    const at = this.cursor ? rows.indexOf(this.cursor) : -1;
    const n = this.cursor;
    let next = null;
    switch (e.key) {
      case 'ArrowDown': next = rows[Math.min(rows.length - 1, at + 1)]; break;
      case 'ArrowUp': next = rows[Math.max(0, at - 1)]; break;
      case 'Home': next = rows[0]; break;
      case 'End': next = rows[rows.length - 1]; break;
      case 'ArrowRight':
        if (n && n.children && n.children.length) {
          if (!this.open.has(n)) { this.toggle(n); e.preventDefault(); return; }
          next = n.children[0];
        }
        break;
      case 'ArrowLeft':
        if (n && n.children && this.open.has(n)) { this.toggle(n); e.preventDefault(); return; }
        if (n && n.parent && n.parent.parent) next = n.parent;
        break;
      case 'Enter': case ' ':
        if (n) { e.preventDefault(); this.on.select(n, 'activate'); }
        return;
      default: return;
    }
    e.preventDefault();
    // Keys here are the tree's, not the compile view's.
    e.stopPropagation();
    if (next) this.moveTo(next, 'cursor');
  }
}
