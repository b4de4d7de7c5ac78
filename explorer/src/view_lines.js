// The lines of the views beside the source, made from a compile's result:
// each line carries the code position it shows (-1 for none) and the
// source line of that position (0 for none), through the result's table
// lineOfPosition. Pure functions: no page, no drawing.
import { splitLines, listingHtml, assemblyHtml, objectHtml } from './views.js';
import { escapeHtml } from './html.js';
import { assemblyProblems, startup } from './generated/facts.js';
import { objectLines } from './objfile.js';
import { bytesOf } from './compiler.js';

// The last code position of the start-up code (the call of main and the
// Stop after it, positions 1 to 4), which comes from no source line.
export const startupEnd = startup.stopPosition;

// The source line of a code position, 0 for none.
export function sourceLineOf(raw, position) {
  return position > startupEnd ? raw.lineOfPosition[position] || 0 : 0;
}

// Source line -> the Set of code positions compiled from it.
export function positionsOfLines(raw) {
  const positions = new Map();
  raw.lineOfPosition.forEach((line, p) => {
    if (line > 0 && p > startupEnd) {
      if (!positions.has(line)) positions.set(line, new Set());
      positions.get(line).add(p);
    }
  });
  return positions;
}

export function listingLines(raw) {
  return splitLines(raw.lst || '').map((text, i) => {
    const position = raw.lstPositions[i] ?? -1;
    return { format: listingHtml, text, position, source: sourceLineOf(raw, position) };
  });
}

// The code generator's complaints stand in the assembly text as lines of
// their own; they are marked as problems.
const isProblem = text => assemblyProblems.some(p => text.startsWith(p));

export function assemblyLines(raw) {
  return splitLines(raw.t3 || '').map((text, i) => {
    const position = raw.t3Positions[i] ?? -1;
    return { format: assemblyHtml, text, position, source: sourceLineOf(raw, position), problem: isProblem(text) };
  });
}

export function objectViewLines(raw) {
  if (raw.out === null) return [];
  return objectLines(bytesOf(raw.out)).map(l => ({
    format: () => objectHtml(l.describe()),
    position: l.position, source: sourceLineOf(raw, l.position),
  }));
}

// Each source line, then the listing and assembly lines of its code; the
// start-up code first, under a heading of its own.
export function interleavedLines(source, lst, t3) {
  const byLine = new Map();
  const add = (l, tag) => {
    const key = l.source;
    if (!byLine.has(key)) byLine.set(key, []);
    byLine.get(key).push({ ...l, tag, html: undefined });
  };
  for (const l of lst) if (l.position > 0) add(l, 'icode ');
  for (const l of t3) if (l.position > 0) add(l, 'asm   ');
  const lines = [];
  const startup = byLine.get(0) || [];
  if (startup.length) lines.push({ html: '<span class="tag">(start-up code)</span>', position: -1, source: 0 }, ...startup);
  splitLines(source).forEach((text, i) => {
    const line = i + 1;
    lines.push({ kind: 'source', html: `<span class="tag">${String(line).padStart(4)}  </span>${escapeHtml(text)}`, position: -1, source: line });
    for (const l of byLine.get(line) || []) lines.push(l);
  });
  return lines;
}
