// The statistics that --stats prints: instructions, loads, stores, calls,
// one row each (the rows stand side by side where there is room).
export function statsHtml(state) {
  const names = ['instructions', 'loads', 'stores', 'calls'];
  return `<table class="stats">${names.map((name, k) =>
    `<tr><th>${name}</th><td data-stat="${name}">${state.stats[k]}</td></tr>`).join('')}</table>`;
}
