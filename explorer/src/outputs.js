// The views beside the source: listing, assembly, object file and the
// interleaved view, each a LineView filled from a compile's result
// (view_lines.js), and the boxes that show or hide them (and the run
// panel). The interleaved view stands in place of the other three while
// its box is ticked; their boxes wait, unchanged, until it is unticked.
// It is built only when it is shown: a compile while it is hidden
// leaves it a function that builds it, called when its box is ticked.
import { LineView } from './views.js';
import { shownPanes, replacedByInterleaved } from './panes.js';
import { listingLines, assemblyLines, objectViewLines, interleavedLines } from './view_lines.js';

export class Outputs {
  // elementOf(id): the page's element; onLine(view, n, how) when the mouse
  // ('mouse') or the keyboard's cursor ('cursor') comes onto line n of a
  // view (0: it left the view); onMixShown() after the interleaved view
  // was built; onLayout() after panes were shown or hidden.
  constructor(elementOf, onLine, onMixShown, onLayout) {
    this.elementOf = elementOf;
    this.onMixShown = onMixShown;
    this.onLayout = onLayout;
    this.views = {};
    for (const name of ['lst', 't3', 'obj', 'mix']) {
      this.views[name] = new LineView(name, elementOf(`lines-${name}`), onLine);
    }
    this.mixLines = null;
    this.boxes = [...document.querySelectorAll('[data-toggle]')];
    for (const box of this.boxes) box.addEventListener('change', () => this.applyBoxes());
    this.applyBoxes();
  }

  // Shows the panes whose boxes are ticked.
  applyBoxes() {
    const ticked = Object.fromEntries(this.boxes.map(b => [b.dataset.toggle, b.checked]));
    const shown = shownPanes(ticked);
    for (const [id, on] of Object.entries(shown)) this.elementOf(id).hidden = !on;
    for (const box of this.boxes) box.disabled = ticked['view-mix'] && replacedByInterleaved.includes(box.dataset.toggle);
    const outputs = this.elementOf('outputs');
    outputs.hidden = ![...outputs.children].some(view => !view.hidden);
    this.showInterleaved();
    for (const view of this.all()) view.render(true);
    this.onLayout?.();
  }

  all() {
    return Object.values(this.views);
  }

  show(raw, source) {
    // Marks of the last highlight name lines of the old outputs.
    for (const view of this.all()) view.markers.delete('hl');
    const lst = listingLines(raw);
    const t3 = assemblyLines(raw);
    this.views.lst.show(lst);
    this.views.t3.show(t3);
    this.views.obj.show(objectViewLines(raw));
    this.mixLines = () => interleavedLines(source, lst, t3);
    this.showInterleaved();
  }

  showInterleaved() {
    if (!this.mixLines || this.elementOf('view-mix').hidden) return;
    this.views.mix.show(this.mixLines());
    this.mixLines = null;
    this.onMixShown();
  }

  // The assembly lines that hold the code generator's complaints.
  markProblems() {
    const t3 = this.views.t3;
    t3.mark('problem', t3.lines.flatMap((l, i) => (l.problem ? [i + 1] : [])));
  }

  // Marks lines of one view (numbered from 1 as shown) with a class.
  mark(name, cls, lines, scroll = false) {
    const view = this.views[name];
    view.mark(cls, lines);
    if (scroll && lines.length) view.scrollTo(lines[0]);
  }

  // After the font size changed: the rows are measured again.
  remeasure() {
    for (const view of this.all()) view.h = 0;
  }
}
