// The bar under a view's heading: a search box that finds text in all of
// the view's rows (with the count, and the previous and next match), and
// for the assembly and interleaved views the box that hides the
// "  ;; ----" comments and the label lines. Ctrl+F in a view goes to its
// search box; Enter and Shift+Enter there go to the next and previous
// match, Escape back to the view.
import { findRows, plainText, stepMatch } from './view_tools.js';

export class ViewBar {
  // view: the LineView; section: its pane; onFilter(on): the filter's
  // box changed (null: the view has no filter).
  constructor(view, section, onFilter) {
    this.view = view;
    this.rows = [];
    this.current = -1;
    this.plain = new WeakMap();  // line -> the text it shows
    const label = section.querySelector('h2')?.textContent || view.name;
    const bar = document.createElement('div');
    bar.className = 'view-bar';
    bar.innerHTML =
      (onFilter ? '<label class="filter"><input type="checkbox"> Hide comments and labels</label>' : '') +
      `<input type="search" class="find" placeholder="Find" aria-label="Find in ${label}" spellcheck="false">` +
      '<span class="count"></span>' +
      `<button type="button" class="prev" aria-label="Previous match in ${label}" title="Previous match (Shift+Enter)">↑</button>` +
      `<button type="button" class="next" aria-label="Next match in ${label}" title="Next match (Enter)">↓</button>`;
    section.querySelector('h2').after(bar);
    this.input = bar.querySelector('.find');
    this.count = bar.querySelector('.count');
    if (onFilter) {
      const box = bar.querySelector('.filter input');
      box.addEventListener('change', () => onFilter(box.checked));
    }
    this.input.addEventListener('input', () => {
      this.refresh();
      this.step(true, this.view.cursor - 1);
    });
    this.input.addEventListener('keydown', event => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.step(!event.shiftKey);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        this.view.element.focus();
      }
    });
    bar.querySelector('.prev').addEventListener('click', () => this.step(false));
    bar.querySelector('.next').addEventListener('click', () => this.step(true));
    view.element.addEventListener('keydown', event => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'f') {
        event.preventDefault();
        this.input.focus();
        this.input.select();
      }
    });
  }

  // The matches again, after the query or the view's lines changed.
  // With no query there is nothing to find, and the rows' texts are not
  // made (a compile refreshes every bar).
  refresh() {
    const query = this.input.value;
    const texts = !query ? [] : this.view.lines.map(l => {
      if (!this.plain.has(l)) this.plain.set(l, plainText(l));
      return this.plain.get(l);
    });
    this.rows = findRows(texts, query);
    this.current = this.rows.indexOf(this.view.cursor);
    this.view.mark('found', this.rows);
    this.show();
  }

  // The next (or previous) match from row `from` (the cursor's row).
  step(forward, from = this.view.cursor) {
    if (!this.input.value) return;
    this.current = stepMatch(this.rows, from, forward);
    if (this.current >= 0) this.view.moveCursor(this.rows[this.current]);
    this.show();
  }

  show() {
    const n = this.rows.length;
    this.view.mark('found-current', this.current >= 0 ? [this.rows[this.current]] : []);
    this.count.textContent = !this.input.value ? '' : n === 0 ? 'no match' : `${this.current >= 0 ? this.current + 1 : '–'} of ${n}`;
  }
}
