// A view beside the source: lines of text, each tied to the code position
// it shows (or none), coloured by the source line of that position. The
// view tells its owner when the mouse or its keyboard cursor comes onto a
// line, and marks lines on request (the counterpart highlight, or a named
// marker of the run panel). Lines are numbered from 1 as shown.
// To assistive technology a view is a listbox of its lines (the label is
// the element's own): the keyboard's cursor is its selected option, named
// by aria-activedescendant while that row is drawn, and each row says
// which line of how many it is, for only the rows in sight exist.
import { escapeHtml } from './html.js';
import * as reference from './reference.js';

const palette = 8;

export function colourClass(sourceLine) {
  return sourceLine > 0 ? `src${sourceLine % palette}` : '';
}

// Splits at "\n"; a final line end starts no further line.
export function splitLines(text) {
  const lines = text.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '' && text.length > 0) lines.pop();
  if (text.length === 0) return [];
  return lines;
}

// A listing line "\n%5d %s " with the opcode name marked for the reference.
export function listingHtml(text) {
  const m = text.match(/^(\s*\d+ )([A-Za-z?]+)(.*)$/s);
  if (!m) return escapeHtml(text);
  return escapeHtml(m[1]) + opHtml(m[2], reference.icode[m[2]]) + escapeHtml(m[3]);
}

// An assembly line with its mnemonic, jump condition or directive marked.
export function assemblyHtml(text) {
  let m = text.match(/^(\s+)([a-z]+)(\s+)([a-z]+)?(.*)$/s);
  if (m && !text.trimStart().startsWith(';;')) {
    const doc = reference.target[m[2]];
    if (!doc) return escapeHtml(text);
    const second = m[4] && (m[2] === 'jmp') && reference.target[m[4]]
      ? opHtml(m[4], reference.target[m[4]]) : escapeHtml(m[4] || '');
    return escapeHtml(m[1]) + opHtml(m[2], doc) + escapeHtml(m[3]) + second + escapeHtml(m[5]);
  }
  m = text.match(/^(\.[a-z])(.*)$/s);
  if (m && reference.target[m[1]]) return opHtml(m[1], reference.target[m[1]]) + escapeHtml(m[2]);
  return escapeHtml(text);
}

// An object file line: its bytes as text, then the opcode marked.
export function objectHtml({ text, op, rest }) {
  return escapeHtml(text) + (op ? opHtml(op, reference.icode[op]) + escapeHtml(rest) : '');
}

function opHtml(name, doc) {
  if (!doc) return escapeHtml(name);
  return `<span class="op" data-doc="${escapeHtml(doc)}">${escapeHtml(name)}</span>`;
}

export class LineView {
  // element: the scrolling container; onLine(view, lineNumber) when the
  // mouse or the cursor comes onto a line (0 when it leaves the view).
  // Only the rows in sight (and a margin) exist in the page: a view of
  // thousands of lines costs no more to refresh than one screenful.
  constructor(name, element, onLine) {
    this.name = name;
    this.element = element;
    this.onLine = onLine;
    this.lines = [];   // {html, position, source, kind}
    this.cursor = 0;
    this.markers = new Map();  // class -> Set of line numbers
    this.range = null;
    this.html = '';    // the rows last drawn, as HTML
    this.inner = document.createElement('div');
    this.inner.className = 'rows';
    this.inner.setAttribute('role', 'presentation');
    element.append(this.inner);
    element.tabIndex = 0;
    element.setAttribute('role', 'listbox');
    element.addEventListener('mouseover', event => this.hover(event));
    element.addEventListener('mouseleave', () => onLine(this, 0, 'mouse'));
    element.addEventListener('click', event => this.click(event));
    element.addEventListener('keydown', event => this.key(event));
    // Sizes are read where the layout is known (the scroll event, the
    // resize observer), so that drawing never forces a layout of its own.
    this.top = 0;
    this.height = 0;
    this.h = 0;
    element.addEventListener('scroll', () => {
      this.top = element.scrollTop;
      this.render(false);
    });
    // A line the cursor moved to while the view had no height yet (or was
    // hidden) is brought into sight once it has one.
    this.wanted = 0;
    new ResizeObserver(entries => {
      this.height = entries[entries.length - 1].contentRect.height;
      this.h = 0;
      this.render(true);
      if (this.wanted && this.height > 0) {
        const n = this.wanted;
        this.wanted = 0;
        this.scrollTo(n);
      }
    }).observe(element);
  }

  // lines: [{position, source, kind, tag, and html or text with format}]:
  // source is the source line (0 for none); a row's html is made from its
  // text by `format` when the row is first drawn.
  show(lines) {
    this.lines = lines;
    if (this.cursor > lines.length) this.cursor = 0;
    this.render(true);
  }

  // The height of a row: 1.4 times the font size (as the style sheet says).
  rowHeight() {
    if (!this.h) {
      const size = parseFloat(getComputedStyle(this.element).fontSize) || 14;
      this.h = Math.round(size * 1.4 * 100) / 100;
    }
    return this.h;
  }

  // Fills the rows in sight; `force` also when the range stays the same.
  render(force) {
    if (this.height === 0) return;  // hidden: drawn when shown
    const h = this.rowHeight();
    const margin = 20;
    // Fewer lines than before may end above the place scrolled to: the
    // rows are drawn where the browser's scroll comes to rest, at most
    // the end (were the padding above them taller than the lines, the
    // view would stay that tall and the scroll come down a step a frame).
    const top = Math.max(0, Math.min(this.top, this.lines.length * h - this.height));
    const first = Math.max(0, Math.floor(top / h) - margin);
    const last = Math.min(this.lines.length, Math.ceil((top + this.height) / h) + margin);
    if (!force && this.range && this.range[0] === first && this.range[1] === last) return;
    this.range = [first, last];
    const parts = [];
    for (let i = first; i < last; ++i) parts.push(this.rowHtml(i + 1));
    const height = `${this.lines.length * h}px`, padding = `${first * h}px`;
    if (this.inner.style.height !== height) this.inner.style.height = height;
    if (this.inner.style.paddingTop !== padding) this.inner.style.paddingTop = padding;
    // The rows as they are drawn are kept up to date in place (marks, the
    // cursor): rows that come out the same (a compile of the same code)
    // are left as they are, and the page does not lay them out again.
    const html = parts.join('');
    if (html !== this.html) {
      this.inner.innerHTML = html;
      this.html = html;
    }
    this.showActive();
  }

  // aria-activedescendant names the cursor's row when it is drawn (a row
  // scrolled out of sight no longer exists), else nothing.
  showActive() {
    const row = this.cursor ? this.row(this.cursor) : null;
    if (row) this.element.setAttribute('aria-activedescendant', row.id);
    else this.element.removeAttribute('aria-activedescendant');
  }

  rowId(n) {
    return `${this.element.id || this.name}-row-${n}`;
  }

  rowHtml(n) {
    const l = this.lines[n - 1];
    const classes = ['ln', colourClass(l.source)];
    if (l.kind === 'source') classes.push('srcline');
    for (const [cls, set] of this.markers) if (set.has(n)) classes.push(cls);
    if (n === this.cursor) classes.push('cursor');
    if (l.html === undefined) {
      const body = l.format ? l.format(l.text) : escapeHtml(l.text || '');
      l.html = (l.tag ? `<span class="tag">${escapeHtml(l.tag)}</span>` : '') + body;
    }
    // A line with nothing to read is named as such.
    const blank = l.html.replace(/<[^>]*>/g, '').trim() === '';
    return `<div class="${classes.join(' ')}" data-n="${n}" role="option" id="${this.rowId(n)}" ` +
      `aria-posinset="${n}" aria-setsize="${this.lines.length}" aria-selected="${n === this.cursor}"` +
      `${blank ? ' aria-label="empty line"' : ''}>${l.html || ' '}</div>`;
  }

  lineOf(event) {
    const row = event.target.closest?.('.ln');
    return row && this.element.contains(row) ? Number(row.dataset.n) : 0;
  }

  hover(event) {
    const n = this.lineOf(event);
    if (n) this.onLine(this, n, 'mouse');
  }

  click(event) {
    const n = this.lineOf(event);
    if (n) this.moveCursor(n);
  }

  key(event) {
    const page = Math.max(1, Math.floor(this.height / this.rowHeight()) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    let n;
    if (event.key in moves) n = (this.cursor || 0) + moves[event.key];
    else if (event.key === 'Home') n = 1;
    else if (event.key === 'End') n = this.lines.length;
    else return;
    event.preventDefault();
    this.moveCursor(Math.max(1, Math.min(this.lines.length, n)));
  }

  moveCursor(n) {
    if (n < 1 || n > this.lines.length) return;
    const old = this.row(this.cursor);
    old?.classList.remove('cursor');
    old?.setAttribute('aria-selected', 'false');
    this.cursor = n;
    this.scrollTo(n);
    const row = this.row(n);
    row?.classList.add('cursor');
    row?.setAttribute('aria-selected', 'true');
    this.showActive();
    this.onLine(this, n, 'cursor');
  }

  // The row of line n when it is drawn.
  row(n) {
    if (!this.range || n <= this.range[0] || n > this.range[1]) return null;
    return this.inner.children[n - 1 - this.range[0]] || null;
  }

  // Marks exactly `lines` with class `cls` (replacing its earlier lines);
  // the rows drawn change in place, so the row under the mouse stays.
  mark(cls, lines) {
    const old = this.markers.get(cls) || new Set();
    const now = new Set(lines);
    this.markers.set(cls, now);
    for (const n of old) if (!now.has(n)) this.row(n)?.classList.remove(cls);
    for (const n of now) if (!old.has(n)) this.row(n)?.classList.add(cls);
  }

  // Scrolls line n into view within the view only.
  scrollTo(n) {
    if (this.height === 0) {
      this.wanted = n;
      return;
    }
    this.wanted = 0;
    const h = this.rowHeight();
    const top = (n - 1) * h;
    if (top < this.top || top + h > this.top + this.height) {
      this.top = Math.max(0, Math.min(top - this.height / 3, this.lines.length * h - this.height));
      this.render(false);
      this.element.scrollTop = this.top;
    }
  }
}
