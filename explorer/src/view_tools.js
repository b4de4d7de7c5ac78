// The tools of the output views, as pure functions over their lines: the
// filter that leaves out the assembly's "  ;; ----" comments and label
// lines, the targets of calls and jumps (a listing's "Call 12", an
// assembly line's label) and where each is defined, and search over all
// of a view's rows (a view draws only the rows in sight).
import { positionOpcodes } from './code_facts.js';
import { escapeHtml } from './html.js';

// "   ;; ---- Lit 1" and ":label_5": lines the filter leaves out.
export const isComment = text => /^\s*;; ----/.test(text);
export const isLabel = text => /^:\S/.test(text);
export const filteredOut = text => isComment(text) || isLabel(text);

// The labels an assembly defines: name -> index of its line (from 0).
export function labelsOf(texts) {
  const labels = new Map();
  texts.forEach((text, i) => {
    const m = text.match(/^:(\S+)/);
    if (m && !labels.has(m[1])) labels.set(m[1], i);
  });
  return labels;
}

// The code position a listing line calls or jumps to: {token, position},
// or null when its opcode takes none.
export function listingTarget(text) {
  const m = text.match(/^\s*\d+ ([A-Za-z]+) (\d+)\s*$/);
  if (!m || !positionOpcodes.has(m[1])) return null;
  return { token: m[2], position: Number(m[2]) };
}

// The label an assembly instruction jumps to or calls: its last word, when
// that is a label of `labels` (labelsOf); else null.
export function assemblyTarget(text, labels) {
  if (!/^\s/.test(text) || /^\s*;;/.test(text)) return null;
  const m = text.replace(/;;.*$/, '').match(/\s(\S+)\s*$/);
  return m && labels.has(m[1]) ? { token: m[1], label: m[1] } : null;
}

// A row's html with its target token (the last word) made a link.
export function withTarget(html, token, where) {
  const at = html.lastIndexOf(token);
  if (at < 0) return html;
  return `${html.slice(0, at)}<span class="goto" title="${escapeHtml(where)}">${token}</span>${html.slice(at + token.length)}`;
}

const unescape = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&nbsp;': ' ' };

// The text a row shows, with its tag: from its text, or from its html.
export function plainText(line) {
  if (line.text !== undefined) return (line.tag || '') + line.text;
  const html = line.html ?? (line.format ? line.format(line.text) : '');
  return html.replace(/<[^>]*>/g, '').replace(/&[a-z]+;/g, e => unescape[e] ?? e);
}

// The rows (numbered from 1) whose text holds `query`, ignoring case.
export function findRows(texts, query) {
  if (!query) return [];
  const q = query.toLowerCase();
  const rows = [];
  texts.forEach((text, i) => {
    if (text.toLowerCase().includes(q)) rows.push(i + 1);
  });
  return rows;
}

// The match to go to from `cursor` (a row number, 0 for none) in `rows`:
// the next after it (forward) or the one before it, wrapping around; its
// index in rows, or -1 for none.
export function stepMatch(rows, cursor, forward) {
  if (!rows.length) return -1;
  if (forward) {
    const i = rows.findIndex(n => n > cursor);
    return i < 0 ? 0 : i;
  }
  for (let i = rows.length - 1; i >= 0; --i) if (rows[i] < cursor) return i;
  return rows.length - 1;
}

// The line of `lines` (from 1) where a target is defined, or 0. Lines
// carry `from` ('lst' or 't3') and `at`, their index in the whole listing
// or assembly: a position is its listing line, a label the first assembly
// line shown at or after the label's (the label's own, when shown).
export function definitionOf(lines, target, labels) {
  if (target.label !== undefined) {
    const def = labels.get(target.label);
    if (def === undefined) return 0;
    let best = 0;
    lines.forEach((l, i) => {
      if (l.from === 't3' && l.at >= def && (!best || l.at < lines[best - 1].at)) best = i + 1;
    });
    return best;
  }
  const i = lines.findIndex(l => l.from === 'lst' && l.position === target.position);
  return i + 1;
}
