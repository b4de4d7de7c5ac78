// Printing: the page's views draw only the rows in sight, so before the
// page is printed a print-only copy is made of the source and of every
// view shown, each whole, one after the other; the copy is removed after
// printing. The style sheet's print rules show the copy and nothing else.
import { escapeHtml } from './html.js';

export function bindPrint(sourceText, views) {
  let copy = null;
  const make = () => {
    copy?.remove();
    copy = document.createElement('div');
    copy.id = 'print-copy';
    const parts = [];
    parts.push(`<section data-print="editor"><h2>Source</h2><pre>${escapeHtml(sourceText())}</pre></section>`);
    for (const view of views()) {
      const section = view.element.closest('[data-pane]');
      if (section.hidden) continue;
      const title = section.querySelector('h2')?.textContent || '';
      const rows = view.lines.map((_, i) => view.rowHtml(i + 1)).join('');
      parts.push(`<section data-print="${section.dataset.pane}"><h2>${escapeHtml(title)}</h2><div class="rows">${rows}</div></section>`);
    }
    copy.innerHTML = parts.join('');
    document.body.append(copy);
  };
  const drop = () => {
    copy?.remove();
    copy = null;
  };
  window.addEventListener('beforeprint', make);
  window.addEventListener('afterprint', drop);
  // A print preview made without the print events (a browser's emulated
  // print media) still gets its copy.
  window.matchMedia('print').addEventListener('change', event => (event.matches ? make() : drop()));
}
