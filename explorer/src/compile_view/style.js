// The compile view's and the syntax tree's own styles, put into the page
// by the view, and its marks in the editor. Sizes follow the page's text
// size, colours its theme.
export const compileViewCss = `
.compile-view, .compile-tree { overflow: auto; padding: 0 0.5em 0.5em; font-size: 1em; }
.compile-view h2, .compile-tree h2 { margin: 0 -0.5em 0.3em; }
.cv-controls { position: sticky; top: 0; z-index: 1; background: var(--bg); padding-bottom: 0.3em; border-bottom: 1px solid var(--border); }
.cv-row { display: flex; flex-wrap: wrap; gap: 0.3em 0.6em; align-items: center; }
.cv-pair { display: inline-flex; align-items: center; gap: 0.2em; border: 1px solid var(--border); border-radius: 6px; padding: 0.1em 0.2em; }
.cv-pair .cv-word { font-weight: bold; padding: 0 0.2em; }
.cv-controls button { min-height: 2em; }
.cv-controls kbd { font: 0.8em ui-monospace, "DejaVu Sans Mono", monospace; color: var(--muted); }
.cv-slider { position: relative; margin: 0.4em 0 0.1em; }
.cv-slider input { width: 100%; margin: 0; }
.cv-band { position: absolute; bottom: -0.25em; height: 0.35em; background: var(--cursor); border-radius: 2px; pointer-events: none; }
.cv-status { margin: 0.2em 0 0; font-weight: bold; }
.cv-summary { margin: 0.1em 0 0; font-size: 1.1em; }
.cv-part { margin: 0.5em 0; }
.cv-part h3 { font-size: 1em; margin: 0.2em 0; color: var(--muted); }
.cv-part h4 { font-size: 0.95em; margin: 0.3em 0 0.1em; }
.cv-none, .cv-muted { color: var(--muted); }
.cv-none { margin: 0.2em 0; }
.cv-src { font-size: 1.2em; white-space: pre; overflow-x: auto; }
.cv-src code { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.cv-line-no { color: var(--muted); margin-right: 0.6em; font-size: 0.8em; }
.cv-consumed { opacity: 0.55; }
.cv-tok { outline: 2px solid var(--cursor); background: color-mix(in srgb, var(--cursor) 20%, transparent); border-radius: 2px; }
.cv-token { font-size: 1.5em; margin: 0.1em 0; }
.cv-token code { font-weight: bold; padding: 0 0.2em; outline: 2px solid var(--cursor); border-radius: 3px; }
.cv-kind { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 0.8em; color: var(--muted); }
.cv-tokens { display: flex; flex-wrap: wrap; gap: 0.3em; list-style: none; padding: 0; margin: 0.2em 0; }
.cv-tokens li { border: 1px solid var(--border); border-radius: 4px; padding: 0 0.3em; }
.cv-tokens li.cv-now { border-color: var(--cursor); border-width: 2px; }
.cv-stack { list-style: none; padding: 0; margin: 0; }
.cv-stack li { padding: 0.1em 0.3em; border-left: 4px solid var(--border); margin-bottom: 2px; }
.cv-stack li.cv-now { border-left-color: var(--cursor); background: color-mix(in srgb, var(--cursor) 12%, transparent); font-weight: bold; }
.cv-rule { font-family: ui-monospace, "DejaVu Sans Mono", monospace; color: var(--fn); }
.cv-grammar { display: block; font-weight: normal; color: var(--fg); white-space: pre-wrap; padding-left: 1em; }
.cv-table { border-collapse: collapse; font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.cv-table th { text-align: left; font-weight: normal; color: var(--muted); padding: 0 0.8em 0 0; }
.cv-table td { padding: 0 0.8em 0 0; vertical-align: top; }
.cv-table tr.cv-now td, .cv-table tr.cv-touched td { background: color-mix(in srgb, var(--hl) 60%, transparent); }
.cv-table tr.cv-marked td { box-shadow: inset 0 -2px var(--cursor); }
.cv-note { color: var(--fg); font-family: system-ui, sans-serif; font-weight: bold; }
.cv-open { color: var(--error); font-weight: bold; }
.cv-open em, .cv-patched em { font-style: normal; font-family: system-ui, sans-serif; font-size: 0.85em; }
.cv-patched { color: var(--num); font-weight: bold; }
.cv-patched.cv-just { outline: 2px solid var(--num); border-radius: 2px; }
.cv-error { border: 2px solid var(--error); border-radius: 4px; padding: 0.3em 0.5em; margin: 0.4em 0; background: color-mix(in srgb, var(--error) 12%, transparent); }
.cv-pass { margin: 0.2em 0; }
.cv-hint { color: var(--muted); margin: 0.2em 0; }
.cv-tree { font-family: ui-monospace, "DejaVu Sans Mono", monospace; outline-offset: -2px; }
.cv-node { white-space: nowrap; line-height: 1.6; cursor: pointer; border-left: 3px solid transparent; }
.cv-node:hover { background: color-mix(in srgb, var(--hl) 40%, transparent); }
.cv-node.cv-cursor { border-left-color: var(--cursor); background: color-mix(in srgb, var(--cursor) 15%, transparent); }
.cv-twist { display: inline-block; width: 1.1em; color: var(--muted); }
.cv-snippet { color: var(--muted); }
.cv-leaf code { color: var(--str); }
.cm-editor .cv-mark-consumed { opacity: 1; background: color-mix(in srgb, var(--muted) 12%, transparent); }
.cm-editor .cv-mark-token { outline: 2px solid var(--cursor); border-radius: 2px; }
.cm-editor .cv-mark-node { background: color-mix(in srgb, var(--cursor) 22%, transparent); }
`;
