// A view beside the source: lines of text, each tied to the code position
// it shows (or none), coloured by the source line of that position. The
// view tells its owner when the mouse or its keyboard cursor comes onto a
// line, and marks lines on request (the counterpart highlight, or a named
// marker of the run panel). Lines are numbered from 1 as shown.
import * as reference from './reference.js';

const palette = 8;

export function colourClass(sourceLine) {
  return sourceLine > 0 ? `src${sourceLine % palette}` : '';
}

const escapeHtml = text => text.replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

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

function opHtml(name, doc) {
  if (!doc) return escapeHtml(name);
  return `<span class="op" data-doc="${escapeHtml(doc)}">${escapeHtml(name)}</span>`;
}

export class LineView {
  // element: the scrolling container; onLine(view, lineNumber) when the
  // mouse or the cursor comes onto a line (0 when it leaves the view).
  constructor(name, element, onLine) {
    this.name = name;
    this.element = element;
    this.onLine = onLine;
    this.lines = [];   // {html, position, source}
    this.cursor = 0;
    this.markers = new Map();  // class -> Set of line numbers
    element.tabIndex = 0;
    element.addEventListener('mouseover', event => this.hover(event));
    element.addEventListener('mouseleave', () => onLine(this, 0, 'mouse'));
    element.addEventListener('click', event => this.click(event));
    element.addEventListener('keydown', event => this.key(event));
  }

  // lines: [{html, position, source}], source the source line (0 for none).
  show(lines) {
    this.lines = lines;
    const parts = new Array(lines.length);
    for (let i = 0; i < lines.length; ++i) {
      const l = lines[i];
      const colour = l.kind === 'source' ? `${colourClass(l.source)} srcline` : colourClass(l.source);
      parts[i] = `<div class="ln ${colour}" data-n="${i + 1}">${l.html || ' '}</div>`;
    }
    this.element.innerHTML = parts.join('');
    this.rows = this.element.children;
    if (this.cursor > lines.length) this.cursor = 0;
    for (const [cls, set] of this.markers) this.paint(cls, set);
    if (this.cursor) this.row(this.cursor)?.classList.add('cursor');
  }

  row(n) {
    return n >= 1 && n <= this.lines.length ? this.rows[n - 1] : null;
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
    const page = Math.max(1, Math.floor(this.element.clientHeight / 18));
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
    this.row(this.cursor)?.classList.remove('cursor');
    this.cursor = n;
    const row = this.row(n);
    if (!row) return;
    row.classList.add('cursor');
    this.scrollTo(n);
    this.onLine(this, n, 'cursor');
  }

  // Marks exactly `lines` with class `cls` (replacing its earlier lines).
  mark(cls, lines) {
    const old = this.markers.get(cls);
    if (old) for (const n of old) this.row(n)?.classList.remove(cls);
    const set = new Set(lines);
    this.markers.set(cls, set);
    this.paint(cls, set);
  }

  paint(cls, set) {
    for (const n of set) this.row(n)?.classList.add(cls);
  }

  // Scrolls line n into view within the view only.
  scrollTo(n) {
    const row = this.row(n);
    if (!row) return;
    const box = this.element;
    const top = row.offsetTop;  // the container is the offset parent
    if (top < box.scrollTop || top + row.offsetHeight > box.scrollTop + box.clientHeight) {
      box.scrollTop = Math.max(0, top - box.clientHeight / 3);
    }
  }

  // Line numbers whose position is in `positions`.
  linesOf(positions) {
    const found = [];
    for (let i = 0; i < this.lines.length; ++i) {
      if (positions.has(this.lines[i].position)) found.push(i + 1);
    }
    return found;
  }
}
