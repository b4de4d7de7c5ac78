// The run panel's own styles, put into the page by the panel, and the
// markers it sets in the editor, the listing and the assembly. Every
// colour is one of the page's palette (style.css).
export const panelCss = `
.run-panel { font-size: 0.9em; }
.run-toolbar { display: flex; flex-wrap: wrap; gap: 4px; align-items: center; margin-bottom: 4px; }
.run-toolbar button { white-space: nowrap; }
.run-toolbar kbd { font-family: monospace; font-size: 0.85em; color: var(--muted); }
.run-timeline { display: flex; flex-wrap: wrap; gap: 4px 8px; align-items: center; margin: 4px 0; }
.run-timeline label { display: flex; gap: 6px; align-items: center; flex: 1 1 12em; min-width: 0; }
.run-timeline input { flex: 1 1 auto; min-width: 0; }
.run-timeline output { font-family: monospace; }
.run-status { margin: 4px 0; font-family: monospace; overflow-wrap: anywhere; }
.run-panel[data-running="true"] .run-status { color: var(--warn); }
.run-notice { padding: 6px 8px; margin: 4px 0; border-radius: 4px; overflow-wrap: anywhere; }
.run-notice.agree { background: var(--agree); }
.run-notice.disagree { background: var(--disagree); }
.run-notice.failed { background: var(--error-bg); }
.run-notice .diff code { white-space: pre-wrap; }
.run-columns { display: grid; grid-template-columns: repeat(auto-fit, minmax(min(100%, 26em), 1fr)); gap: 8px; }
.run-columns section { min-width: 0; overflow: auto; }
.run-columns h3 { margin: 4px 0; font-size: 1em; }
.run-columns h4 { margin: 6px 0 2px; font-size: 0.95em; }
.run-body .where, .run-body .machine-error { overflow-wrap: anywhere; }
.run-body table { border-collapse: collapse; font-family: monospace; }
.run-body td, .run-body th { padding: 0 6px 0 0; text-align: left; vertical-align: top; }
.run-body table.registers, .run-body table.stats { display: block; }
.run-body table.registers tbody { display: grid; grid-template-columns: repeat(auto-fill, minmax(7em, 1fr)); }
.run-body table.registers tr { display: contents; }
.run-body table.registers td { display: block; overflow-wrap: anywhere; }
.run-body table.stats tbody { display: grid; grid-template-columns: repeat(auto-fill, minmax(10em, 1fr)); }
.run-body table.stats tr { display: flex; flex-wrap: wrap; gap: 0 6px; }
.run-body table.stats th, .run-body table.stats td { padding: 0; }
.run-body .name { color: var(--muted); }
.run-body .addr, .run-body .hex { color: var(--muted); }
.run-body .changed, .run-body tr.changed td { background: var(--changed); }
.run-body .none { color: var(--muted); margin: 0; }
.run-body .frame { border-left: 3px solid var(--border); padding-left: 4px; margin-bottom: 4px; }
.run-body .stack { list-style: none; padding: 0; margin: 0; font-family: monospace; }
.run-body .stack li.below { color: var(--muted); }
.run-body .output { white-space: pre-wrap; overflow-wrap: anywhere; max-height: 12em; overflow: auto; margin: 0; padding: 2px 4px; background: var(--panel); }
.run-body .machine-error { color: var(--error); font-family: monospace; font-weight: bold; }
.marker-key { display: inline-block; width: 1em; height: 0.6em; vertical-align: middle; }
.marker-key.t3 { background: var(--mark-t3); }
.marker-key.icode { background: var(--mark-icode); }
.run-shapes details { margin: 4px 0; }
.cm-line.run-t3 { box-shadow: inset 5px 0 var(--mark-t3); }
.cm-line.run-icode { box-shadow: inset 10px 0 var(--mark-icode); }
.cm-line.run-t3.run-icode { box-shadow: inset 5px 0 var(--mark-t3), inset 10px 0 var(--mark-icode); }
.cm-line.run-error { text-decoration: wavy underline var(--error); }
.run-t3:not(.cm-line) { outline: 2px solid var(--mark-t3); outline-offset: -2px; }
.run-icode:not(.cm-line) { outline: 2px solid var(--mark-icode); outline-offset: -2px; }
.run-breakpoint, .cm-breakpoint { color: var(--error); }
.ln.run-bp { position: relative; }
.ln.run-bp::before { content: '●'; position: absolute; left: 0; top: 0; font-size: 0.6em; line-height: 2.33em; color: var(--error); }
`;
