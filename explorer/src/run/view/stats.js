// The statistics that --stats prints: instructions, loads, stores, calls.
export function statsHtml(state) {
  const [instructions, loads, stores, calls] = state.stats;
  return `<table class="stats"><tr><th>instructions</th><td data-stat="instructions">${instructions}</td>` +
    `<th>loads</th><td data-stat="loads">${loads}</td><th>stores</th><td data-stat="stores">${stores}</td>` +
    `<th>calls</th><td data-stat="calls">${calls}</td></tr></table>`;
}
