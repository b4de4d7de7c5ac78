// Breakpoints from the listing and the assembly: a press at the left edge
// of a row (its margin, where the row's breakpoint dot stands) or F9 while
// a view's cursor is on a row sets or clears the breakpoint of that row's
// source line. A row's line comes from the compile (the listing's code
// positions and their lines) and the loaded program's places (the target's
// instructions, their lines of the .t3 text and of the source).
const VIEWS = { lst: 'lines-lst', t3: 'lines-t3' };

// The source line of row `n` (from 1) of a view, 0 for none.
export function rowSourceLine(program, view, n) {
  const raw = program.raw;
  if (view === 'lst') {
    const position = (raw.lstPositions || [])[n - 1];
    return position > 0 ? (raw.lineOfPosition || [])[position] || 0 : 0;
  }
  const t3 = program.places?.t3;
  if (!t3) return 0;
  const pc = t3.fileLines.indexOf(n);
  return pc >= 0 ? t3.lines[pc] || 0 : 0;
}

// The rows to mark with a dot: of each breakpoint line, its first row in
// the listing and its first instruction's row in the assembly.
export function viewBreakpointRows(program, lines) {
  const wanted = new Set(lines);
  const rows = { lst: [], t3: [] };
  const seen = { lst: new Set(), t3: new Set() };
  const add = (view, line, row) => {
    if (row > 0 && wanted.has(line) && !seen[view].has(line)) {
      seen[view].add(line);
      rows[view].push(row);
    }
  };
  const raw = program.raw;
  (raw.lstPositions || []).forEach((p, i) => { if (p > 0) add('lst', (raw.lineOfPosition || [])[p], i + 1); });
  const t3 = program.places?.t3;
  if (t3) t3.lines.forEach((line, pc) => add('t3', line, t3.fileLines[pc]));
  return rows;
}

// The view (lst, t3) of an element and the row it is in, or null.
function rowOf(element) {
  const row = element?.closest?.('.ln');
  const view = row && Object.keys(VIEWS).find(v => row.closest(`#${VIEWS[v]}`));
  return view ? { view, row, n: Number(row.dataset.n) } : null;
}

// Listens for presses at the rows' edge: toggle(view, n). Answers a
// function that gives {view, n} of the cursor row of the focused view, or
// null when neither view has the focus (0 for n when it has no cursor).
export function bindViewBreakpoints(toggle) {
  document.addEventListener('mousedown', event => {
    const at = rowOf(event.target);
    if (!at || event.button !== 0) return;
    const style = getComputedStyle(at.row);
    const edge = parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
    if (event.clientX - at.row.getBoundingClientRect().left <= edge) toggle(at.view, at.n);
  });
  return () => {
    const focused = document.activeElement;
    const view = Object.keys(VIEWS).find(v => focused?.id === VIEWS[v]);
    if (!view) return null;
    const active = focused.getAttribute('aria-activedescendant');
    const row = active ? document.getElementById(active) : null;
    return { view, n: row ? Number(row.dataset.n) : 0 };
  };
}
