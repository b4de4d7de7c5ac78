// The run panel's own styles, put into the page by the panel, and the
// markers it sets in the editor, the listing and the assembly.
export const panelCss = `
.run-panel { font-size: 0.9em; }
.run-toolbar { display: flex; flex-wrap: wrap; gap: 4px; align-items: center; margin-bottom: 4px; }
.run-toolbar button { min-width: 2.2em; font-size: 1.05em; }
.run-status { margin: 4px 0; font-family: monospace; }
.run-panel[data-running="true"] .run-status { color: #b60; }
.run-notice { padding: 6px 8px; margin: 4px 0; border-radius: 4px; }
.run-notice.agree { background: rgba(40, 160, 80, 0.15); }
.run-notice.disagree { background: rgba(220, 60, 40, 0.18); }
.run-notice .diff code { white-space: pre-wrap; }
.run-columns { display: grid; grid-template-columns: repeat(auto-fit, minmax(15em, 1fr)); gap: 8px; }
.run-columns section { min-width: 0; overflow: auto; }
.run-columns h3 { margin: 4px 0; font-size: 1em; }
.run-columns h4 { margin: 6px 0 2px; font-size: 0.95em; }
.run-body table { border-collapse: collapse; font-family: monospace; }
.run-body td, .run-body th { padding: 0 6px 0 0; text-align: left; vertical-align: top; }
.run-body .name { opacity: 0.6; }
.run-body .addr, .run-body .hex { opacity: 0.6; }
.run-body .changed, .run-body tr.changed td { background: rgba(255, 200, 0, 0.45); }
.run-body .none { opacity: 0.6; margin: 0; }
.run-body .frame { border-left: 3px solid rgba(128, 128, 128, 0.5); padding-left: 4px; margin-bottom: 4px; }
.run-body .stack { list-style: none; padding: 0; margin: 0; font-family: monospace; }
.run-body .stack li.below { opacity: 0.5; }
.run-body .output { white-space: pre-wrap; max-height: 12em; overflow: auto; margin: 0; padding: 2px 4px; background: rgba(128, 128, 128, 0.12); }
.run-body .machine-error { color: #c22; font-family: monospace; font-weight: bold; }
.marker-key { display: inline-block; width: 1em; height: 0.6em; vertical-align: middle; }
.marker-key.t3 { background: #d33; }
.marker-key.icode { background: #36c; }
.run-shapes details { margin: 4px 0; }
.cm-line.run-t3 { box-shadow: inset 5px 0 #d33; }
.cm-line.run-icode { box-shadow: inset 10px 0 #36c; }
.cm-line.run-t3.run-icode { box-shadow: inset 5px 0 #d33, inset 10px 0 #36c; }
.cm-line.run-error { text-decoration: wavy underline #c22; }
.run-t3:not(.cm-line) { outline: 2px solid #d33; outline-offset: -2px; }
.run-icode:not(.cm-line) { outline: 2px solid #36c; outline-offset: -2px; }
.run-breakpoint-gutter { width: 1.1em; cursor: pointer; }
.run-breakpoint { color: #d22; }
`;
