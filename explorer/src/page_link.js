// The page and its address: the link read when the page opens (and when
// the address is changed by hand), what of it could not be read shown in
// words with the link's text to copy, the panes and the embedded layout a
// link chooses, and the source, file name and panes written back as the
// user works. A link that could not be read stays in the address until
// the user edits. A source longer than the compiler accepts is not
// written into the address (the compiler would refuse it anyway), and the
// page says so.
import { readLink, LinkWriter } from './link.js';
import { latin1Of, foldedLength } from './source_text.js';
import { limits } from './generated/facts.js';

// The pane names of a link and the view toggles (data-toggle) of the page.
const toggleOf = { listing: 'view-lst', assembly: 'view-t3', object: 'view-obj', interleaved: 'view-mix', run: 'run-panel', compile: 'compile-pane', tree: 'tree-pane' };
const defaultName = 'prog.c';

const boxOf = pane => document.querySelector(`[data-toggle="${toggleOf[pane]}"]`);

// The panes shown now, by name.
export function shownPanes() {
  return Object.keys(toggleOf).filter(pane => boxOf(pane)?.checked);
}

// Shows the panes named and hides the others, through their toggles (the
// editor is always shown).
export function showPanes(names) {
  for (const pane of Object.keys(toggleOf)) {
    const box = boxOf(pane);
    if (!box || box.checked === names.includes(pane)) continue;
    box.checked = !box.checked;
    box.dispatchEvent(new Event('change'));
  }
}

export class PageLink {
  // elementOf(id): the page's element.
  constructor(elementOf) {
    this.$ = elementOf;
    this.writer = new LinkWriter();
    this.defaultPanes = shownPanes().join(',');
    this.tooLong = false;
    this.$('link-error-close').addEventListener('click', () => { this.$('link-error').hidden = true; });
    for (const pane of Object.keys(toggleOf)) {
      boxOf(pane)?.addEventListener('change', event => {
        if (!event.isTrusted) return;  // set by a link, not by the user
        this.edited();
        const panes = shownPanes();
        this.writer.set({ views: panes.join(',') === this.defaultPanes ? null : panes });
      });
    }
  }

  // Reads the address (first: as the page opens, else changed by hand):
  // shows what could not be read and applies the panes and the embedded
  // layout; returns the link (link.js readLink).
  open(hash, first = false) {
    const link = readLink(hash);
    if (link.views) showPanes(link.views);
    document.documentElement.classList.toggle('embed', link.embed);
    this.showErrors(link, hash, first);
    return link;
  }

  showErrors(link, hash, first) {
    const box = this.$('link-error');
    if (link.errors.length === 0) {
      box.hidden = true;
      window.explorer.linkError = null;
      this.writer.release(true);
      return;
    }
    const error = `This link could not be read whole: ${link.errors.join('; ')}.`;
    window.explorer.linkError = error;
    let instead = '';
    if (link.code === null && /(^|[#&])code=/.test(hash)) {
      instead = first ? ' The editor shows the starter program instead.' : ' The editor keeps the program it had.';
    }
    this.$('link-error-text').textContent = `${error}${instead} The address stays as it came until you edit; here is the link to copy:`;
    this.$('link-error-link').value = location.href;
    box.hidden = false;
    this.writer.hold();
  }

  // The user changed the source, the file name or the panes: from now on
  // the address follows the page.
  edited() {
    this.writer.release();
  }

  // A compile of `bytes` (Uint8Array) under the file name `name`.
  compiled(bytes, name) {
    const fits = foldedLength(bytes) <= limits.sourceBytes;
    if (fits === this.tooLong) {
      this.tooLong = !fits;
      const note = this.$('link-note');
      note.textContent = fits ? '' : `The address holds a source of up to ${limits.sourceBytes} bytes, the most the compiler accepts; this one is longer, so it is not in the address.`;
      note.hidden = fits;
    }
    this.writer.set({ code: fits ? latin1Of(bytes) : null, name: name === defaultName ? null : name });
  }
}
