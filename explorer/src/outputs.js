// The views beside the source: listing, assembly, object file and the
// interleaved view, each a LineView filled from a compile's result
// (view_lines.js), and the boxes that show or hide them (and the run
// panel). The interleaved view stands in place of the other three while
// its box is ticked; their boxes wait, unchanged, until it is unticked.
// It is built only when it is shown: a compile while it is hidden
// leaves it a function that builds it, called when its box is ticked.
// Each view has a bar of tools (view_bar.js): search, and for the
// assembly and interleaved views a filter of comments and labels. Calls
// and jumps in the listing and assembly link to where they lead
// (view_tools.js). Marks from outside name lines of the whole listing or
// assembly; they are shown on the lines the filter leaves.
import { LineView } from './views.js';
import { shownPanes, replacedByInterleaved } from './panes.js';
import { listingLines, assemblyLines, objectViewLines, interleavedLines } from './view_lines.js';
import { labelsOf, listingTarget, assemblyTarget, withTarget, filteredOut, definitionOf } from './view_tools.js';
import { ViewBar } from './view_bar.js';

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
    this.bars = {};
    this.full = { lst: [], t3: [], obj: [], mix: [] };
    this.labels = () => new Map();
    this.findTarget = () => null;
    this.hide = { t3: false, mix: false };
    this.requested = new Map();  // 'name cls' -> lines asked for
    for (const name of ['lst', 't3', 'obj', 'mix']) {
      const view = new LineView(name, elementOf(`lines-${name}`), onLine);
      this.views[name] = view;
      this.bars[name] = new ViewBar(view, elementOf(`view-${name}`), name in this.hide ? on => this.setFilter(name, on) : null);
      view.element.addEventListener('keydown', event => {
        if (event.key === 'Enter' && !event.ctrlKey && !event.altKey && this.goTo(view, view.cursor)) event.preventDefault();
      });
      view.element.addEventListener('click', event => {
        const row = event.target.closest?.('.goto') && event.target.closest('.ln');
        if (row) this.goTo(view, Number(row.dataset.n));
      });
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
    const lst = listingLines(raw).map((l, at) => ({ ...l, from: 'lst', at }));
    const t3 = assemblyLines(raw).map((l, at) => ({ ...l, from: 't3', at }));
    // Labels and targets are looked for when a row is drawn or followed,
    // not for every line of every compile.
    let labels = null, positions = null;
    this.labels = () => labels || (labels = labelsOf(t3.map(l => l.text)));
    this.findTarget = l => {
      if (l.from === 'lst') {
        const target = listingTarget(l.text);
        if (!target) return null;
        if (!positions) positions = new Set(lst.map(x => x.position));
        return positions.has(target.position) ? { ...target, where: `go to position ${target.position}` } : null;
      }
      const target = assemblyTarget(l.text, this.labels());
      return target && { ...target, where: `go to ${target.label}` };
    };
    for (const l of lst) link(l, this);
    for (const l of t3) link(l, this);
    this.full.lst = lst;
    this.full.t3 = t3;
    this.views.lst.show(lst);
    this.showFiltered('t3');
    this.views.obj.show(objectViewLines(raw));
    this.mixLines = () => interleavedLines(source, lst, t3);
    this.showInterleaved();
    for (const name of ['lst', 'obj']) this.bars[name].refresh();
  }

  showInterleaved() {
    if (!this.mixLines || this.elementOf('view-mix').hidden) return;
    this.full.mix = this.mixLines();
    this.mixLines = null;
    this.showFiltered('mix');
    this.onMixShown();
  }

  // Shows a view's lines, less those its filter leaves out; the cursor
  // stays on its line when that is still shown.
  showFiltered(name) {
    const view = this.views[name];
    const old = view.lines[view.cursor - 1];
    const lines = this.hide[name] ? this.full[name].filter(l => !(l.from === 't3' && filteredOut(l.text))) : this.full[name];
    if (old && this.full[name].includes(old)) view.cursor = lines.indexOf(old) + 1;
    view.show(lines);
    if (name === 't3') {
      // Line numbers of the whole assembly -> those shown.
      this.shownT3 = new Map(lines.map((l, i) => [l.at + 1, i + 1]));
      for (const [key, marked] of this.requested) if (key.startsWith('t3 ')) this.mark('t3', key.slice(3), marked);
      this.markProblems();
    }
    this.bars[name].refresh();
  }

  setFilter(name, on) {
    this.hide[name] = on;
    if (name === 'mix' && this.mixLines) return;  // built filtered when shown
    this.showFiltered(name);
    this.onMixShown();
  }

  // Goes from line n of a view to where its call or jump leads: the
  // view's cursor onto that line. False when the line has no target.
  goTo(view, n) {
    const line = view.lines[n - 1];
    const target = line && this.targetOf(line);
    if (!target) return false;
    const to = definitionOf(view.lines, target, this.labels());
    if (!to) return false;
    view.moveCursor(to);
    return true;
  }

  // The assembly lines that hold the code generator's complaints.
  markProblems() {
    const t3 = this.views.t3;
    t3.mark('problem', t3.lines.flatMap((l, i) => (l.problem ? [i + 1] : [])));
  }

  // Marks lines of one view with a class: lines of the whole listing or
  // assembly, numbered from 1 as the files have them.
  mark(name, cls, lines, scroll = false) {
    const view = this.views[name];
    this.requested.set(`${name} ${cls}`, lines);
    const shown = name === 't3' && this.shownT3 ? lines.map(n => this.shownT3.get(n)).filter(Boolean) : lines;
    view.mark(cls, shown);
    if (scroll && shown.length) view.scrollTo(shown[0]);
  }

  // After the font size changed: the rows are measured again.
  remeasure() {
    for (const view of this.all()) view.h = 0;
  }

  // The call or jump target of a listing or assembly line (null for
  // none), found once.
  targetOf(line) {
    if (line.target === undefined) line.target = line.from ? this.findTarget(line) : null;
    return line.target;
  }
}

// A line that may have a target: its row shows it as a link.
function link(line, outputs) {
  const format = line.format;
  line.format = text => {
    const target = outputs.targetOf(line);
    return target ? withTarget(format(text), target.token, target.where) : format(text);
  };
}
