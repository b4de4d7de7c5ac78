// The splitters of the wide layout: a bar between two columns in sight,
// moved by the pointer or by the arrow keys, that sets the width of the
// column beside it which is not the one taking the width left over. The
// widths are kept (as shares of the page's width) in localStorage and
// come back on the next visit.
import { splitterPairs, fillColumn, clampShare } from './panes.js';

const storageKey = 'explorer.layout';
const minWidth = 320;   // the narrowest a column is made by a splitter
const keyStep = 0.02;   // an arrow key's move, as a share of the width
const names = { 'source-pane': 'editor', outputs: 'outputs', 'run-panel': 'run panel' };

function loadShares() {
  try {
    const shares = JSON.parse(localStorage.getItem(storageKey) || '{}');
    return shares && typeof shares === 'object' ? shares : {};
  } catch {
    return {};
  }
}

function saveShares(shares) {
  try {
    localStorage.setItem(storageKey, JSON.stringify(shares));
  } catch {
    // No storage (a private window, a page from disk with storage off): the
    // widths last as long as the page.
  }
}

export class Splitters {
  // main: the element holding the columns (with ids) in page order.
  constructor(main) {
    this.main = main;
    this.columns = [...main.children].filter(el => el.classList.contains('column'));
    this.shares = loadShares();
    this.bars = this.columns.slice(1).map(column => {
      const bar = document.createElement('div');
      bar.className = 'splitter';
      bar.setAttribute('role', 'separator');
      bar.setAttribute('aria-orientation', 'vertical');
      bar.setAttribute('aria-valuemin', '0');
      bar.setAttribute('aria-valuemax', '100');
      bar.tabIndex = 0;
      column.before(bar);
      bar.addEventListener('pointerdown', event => this.grab(bar, event));
      bar.addEventListener('keydown', event => this.key(bar, event));
      return bar;
    });
    for (const [id, share] of Object.entries(this.shares)) this.apply(id, share);
    // A column shown or hidden, or one whose width changed (the page, or
    // what it holds): the splitters again. Panes hidden within a column
    // (every compile sets some) come through the column's size, read
    // after the layout, not forced by a read of their own.
    const resized = new ResizeObserver(() => this.update());
    for (const el of [main, ...this.columns]) resized.observe(el);
    new MutationObserver(records => {
      if (records.some(r => this.columns.includes(r.target))) this.update();
    }).observe(main, { subtree: true, attributeFilter: ['hidden'] });
    this.update();
  }

  shown(column) {
    return !column.hidden;
  }

  // Shows the splitters between columns in sight, marks the filling column
  // and tells each splitter's position.
  update() {
    const shown = Object.fromEntries(this.columns.map(c => [c.id, this.shown(c)]));
    this.fill = fillColumn(shown);
    for (const c of this.columns) c.toggleAttribute('data-fill', c.id === this.fill);
    const pairs = splitterPairs(this.columns.map(c => ({ id: c.id, shown: shown[c.id] })));
    pairs.forEach((pair, i) => {
      const bar = this.bars[i];
      if (bar.hidden !== !pair) bar.hidden = !pair;
      if (!pair) return;
      bar.dataset.left = pair[0];
      bar.dataset.right = pair[1];
      const sized = this.sized(bar);
      bar.setAttribute('aria-controls', sized);
      bar.setAttribute('aria-label', `Resize the ${names[pair[0]]} and the ${names[pair[1]]}`);
      const total = this.main.clientWidth;
      const left = document.getElementById(pair[0]).getBoundingClientRect();
      const at = total ? (left.right - this.main.getBoundingClientRect().left) / total : 0.5;
      bar.setAttribute('aria-valuenow', String(Math.round(at * 100)));
    });
  }

  // The column a splitter sizes: the one of its two that does not fill.
  sized(bar) {
    return bar.dataset.left === this.fill ? bar.dataset.right : bar.dataset.left;
  }

  apply(id, share) {
    const column = document.getElementById(id);
    if (column && typeof share === 'number' && share > 0 && share < 1) column.style.flexBasis = `${share * 100}%`;
  }

  // Gives the column `id` a width of `width` pixels, within the limits.
  setWidth(id, width) {
    const total = this.main.clientWidth;
    const others = this.columns.filter(c => c.id !== id && c.id !== this.fill && this.shown(c))
      .reduce((sum, c) => sum + c.getBoundingClientRect().width, 0)
      + this.bars.filter(b => !b.hidden).reduce((sum, b) => sum + b.getBoundingClientRect().width, 0);
    const share = clampShare(width, total, others, Math.min(minWidth, total / 3));
    this.shares[id] = share;
    this.apply(id, share);
    saveShares(this.shares);
    this.update();
  }

  // The width the column sized by `bar` gets when the bar is at x.
  widthAt(bar, x) {
    const id = this.sized(bar);
    const box = document.getElementById(id).getBoundingClientRect();
    const half = bar.getBoundingClientRect().width / 2;
    return id === bar.dataset.left ? x - box.left - half : box.right - x - half;
  }

  grab(bar, event) {
    if (event.button !== 0) return;
    event.preventDefault();
    bar.setPointerCapture(event.pointerId);
    bar.classList.add('dragging');
    const move = e => this.setWidth(this.sized(bar), this.widthAt(bar, e.clientX));
    const drop = () => {
      bar.classList.remove('dragging');
      bar.removeEventListener('pointermove', move);
      bar.removeEventListener('pointerup', drop);
      bar.removeEventListener('pointercancel', drop);
    };
    bar.addEventListener('pointermove', move);
    bar.addEventListener('pointerup', drop);
    bar.addEventListener('pointercancel', drop);
  }

  // Left and right move the bar by a step (Page Up and Page Down by five),
  // Home and End to its ends.
  key(bar, event) {
    const steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1, PageUp: -5, PageDown: 5, Home: -100, End: 100 };
    if (!(event.key in steps)) return;
    event.preventDefault();
    const x = bar.getBoundingClientRect().left + bar.getBoundingClientRect().width / 2;
    this.setWidth(this.sized(bar), this.widthAt(bar, x + steps[event.key] * keyStep * this.main.clientWidth));
  }
}
