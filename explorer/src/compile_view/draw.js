// The compile view's drawing: the state of one step as HTML, in plain
// words. Lists that only grow show their latest lines, so a step costs the
// same early or late in a long compile.
import { escapeHtml } from '../html.js';

const SHOWN_TOKENS = 10;
const SHOWN_CODE = 14;
const SHOWN_ASM = 14;
const SHOWN_SYMBOLS = 16;
const SHOWN_RULES = 12;

// A token's text as it reads in the source ("end of text" for none).
export function tokenText(t) {
  if (!t) return '';
  if (t.length === 0 && t.text === '') return 'end of text';
  return t.text.replace(/\n/g, '␊').replace(/\t/g, '→');
}

// Symbol kinds as the trace numbers them.
const kindNames = { 0: 'none', 1: 'array', 2: 'scalar', 3: 'function', 4: 'local' };
export const kindName = kind => kindNames[kind] ?? String(kind ?? '');

function section(name, title, body) {
  return `<section class="cv-part" data-part="${name}"><h3>${escapeHtml(title)}</h3>${body}</section>`;
}

// The source line of the current token, its consumed part and the token
// itself marked.
function sourceHtml(tl, s, source) {
  const t = tl.token(s);
  if (!t) return '<p class="cv-none">The lexer has read nothing yet.</p>';
  const start = source.lastIndexOf('\n', Math.max(0, t.offset - 1)) + 1;
  let end = source.indexOf('\n', t.offset + t.length);
  if (end < 0) end = source.length;
  const before = source.slice(start, t.offset);
  const tok = source.slice(t.offset, t.offset + t.length);
  const after = source.slice(t.offset + t.length, end);
  return `<div class="cv-src"><span class="cv-line-no">line ${t.line}</span>` +
    `<code><span class="cv-consumed">${escapeHtml(before)}</span><span class="cv-tok">${escapeHtml(tok) || '␄'}</span>${escapeHtml(after)}</code></div>`;
}

function tokenHtml(tl, s) {
  const t = tl.token(s);
  if (!t) return '<p class="cv-none">none yet</p>';
  const list = tl.tokensRead(s, SHOWN_TOKENS).map(r =>
    `<li${r.index === t.index ? ' class="cv-now"' : ''}><code>${escapeHtml(tokenText(r))}</code> <span class="cv-kind">${escapeHtml(r.name)}</span></li>`);
  return `<p class="cv-token" data-current-token><code>${escapeHtml(tokenText(t))}</code> <span class="cv-kind">${escapeHtml(t.name)}</span> <span class="cv-muted">token ${t.index + 1}, line ${t.line}</span></p>` +
    `<ol class="cv-tokens" start="${Math.max(1, s.tokens - SHOWN_TOKENS + 1)}" aria-label="tokens read">${list.join('')}</ol>`;
}

function rulesHtml(tl, s) {
  const rules = tl.rules(s);
  if (!rules.length) return '<p class="cv-none">No grammar rule is running.</p>';
  // Innermost first: the rule at work now on top; a deep stack shows its
  // innermost rules and how many run below them.
  const rows = rules.slice(-SHOWN_RULES).reverse().map((r, i) =>
    `<li${i === 0 ? ' class="cv-now"' : ''}><span class="cv-rule">${escapeHtml(r.rule)}</span>` +
    (r.grammar ? ` <code class="cv-grammar">${escapeHtml(r.grammar)}</code>` : '') + '</li>');
  const below = rules.length - SHOWN_RULES;
  const more = below > 0 ? `<p class="cv-muted">and ${below} more rule${below === 1 ? '' : 's'} running below these (${rules.length} in all)</p>` : '';
  return `<ol class="cv-stack" data-rule-stack>${rows.join('')}</ol>${more}`;
}

function symbolRows(table, touched, name, withCount) {
  if (!table.length) return '<p class="cv-none">empty</p>';
  let at = touched && touched.table === name ? table.findIndex(e => e.index === touched.index) : table.length - 1;
  if (at < 0) at = table.length - 1;
  const from = Math.max(0, Math.min(at - (SHOWN_SYMBOLS >> 1), table.length - SHOWN_SYMBOLS));
  const shown = table.slice(from, from + SHOWN_SYMBOLS);
  const head = withCount
    ? '<tr><th>#</th><th>name</th><th>kind</th><th>address</th><th>count</th><th></th></tr>'
    : '<tr><th>#</th><th>name</th><th>kind</th><th>frame index</th><th></th></tr>';
  const rows = shown.map(e => {
    const mark = touched && touched.table === name && touched.index === e.index;
    const note = mark ? (touched.op === 'add' ? '← added' : '← looked up') : '';
    return `<tr${mark ? ` class="cv-touched" data-touched="${touched.op}"` : ''}><td>${e.index}</td><td><code>${escapeHtml(e.name)}</code></td>` +
      `<td>${escapeHtml(kindName(e.kind))}</td><td>${e.addr}</td>${withCount ? `<td>${e.count ?? ''}</td>` : ''}<td class="cv-note">${note}</td></tr>`;
  });
  const more = table.length > shown.length ? `<p class="cv-muted">${shown.length} of ${table.length} entries shown</p>` : '';
  return `<table class="cv-table"><thead>${head}</thead><tbody>${rows.join('')}</tbody></table>${more}`;
}

function symbolsHtml(s) {
  const locals = s.fn || s.locals.length
    ? `<h4>Locals of <code>${escapeHtml(s.fn || 'this function')}</code> (parameters first)</h4>${symbolRows(s.locals, s.touched, 'local', false)}`
    : '';
  const t = s.touched;
  const missing = t && t.index === 0
    ? `<p class="cv-note" data-touched="missing">Looked up <code>${escapeHtml(t.name || '')}</code>: not in the ${t.table === 'local' ? 'local' : 'global'} table.</p>` : '';
  return `<div data-symbols>${missing}<h4>Globals</h4>${symbolRows(s.globals, s.touched, 'global', true)}${locals}</div>`;
}

function operandHtml(o) {
  if (o.open) return `<span class="cv-open" title="written later, once its ${escapeHtml(o.why || '')} target is known">${o.value} <em>open: ${escapeHtml(o.why || 'patch')}</em></span>`;
  if (o.patched) return `<span class="cv-patched${o.justPatched ? ' cv-just' : ''}">${o.value} <em>patched (was ${o.patched.old})</em></span>`;
  return `<span>${o.value}</span>`;
}

function codeHtml(tl, s, marked) {
  const code = tl.code(s, SHOWN_CODE);
  if (!code.length) return '<p class="cv-none">No instruction yet.</p>';
  const rows = code.map(c => {
    const cls = [c.last ? 'cv-now' : '', marked.has(c.pos) ? 'cv-marked' : '', c.operands.some(o => o.justPatched) ? 'cv-just' : ''].filter(Boolean).join(' ');
    return `<tr${cls ? ` class="${cls}"` : ''} data-pos="${c.pos}"><td class="cv-muted">${c.pos}</td><td><code>${escapeHtml(c.op)}</code></td>` +
      `<td>${c.operands.map(operandHtml).join(', ')}</td><td class="cv-muted">line ${c.line}</td></tr>`;
  });
  const more = s.emits > code.length ? `<p class="cv-muted">the last ${code.length} of ${s.emits} instructions</p>` : '';
  return `${more}<table class="cv-table" data-code><thead><tr><th>position</th><th>instruction</th><th>operands</th><th>source</th></tr></thead><tbody>${rows.join('')}</tbody></table>`;
}

function stackText(entries) {
  return entries.length ? entries.map(e => `<code>${escapeHtml(String(e))}</code>`).join(' ') : '<span class="cv-muted">empty</span>';
}

function generatorHtml(tl, s, marked) {
  const t = tl.translation(s);
  const now = t
    ? `<p>Translating <code>${t.pos} ${escapeHtml(t.op)}</code></p>` +
      `<table class="cv-table"><tr><th></th><th>operand stack</th><th>registers in use</th></tr>` +
      `<tr><td>before</td><td>${stackText(t.before?.stack || [])}</td><td>${t.before?.registers ?? ''}</td></tr>` +
      `<tr><td>after</td><td>${stackText(t.after?.stack || [])}</td><td>${t.after?.registers ?? ''}</td></tr></table>`
    : '<p class="cv-none">No instruction translated yet in this pass.</p>';
  const lines = tl.assembly(s, SHOWN_ASM).map(l => {
    const cls = [l.last ? 'cv-now' : '', marked.has(l.pos) ? 'cv-marked' : ''].filter(Boolean).join(' ');
    return `<tr${cls ? ` class="${cls}"` : ''}><td><code>${escapeHtml(l.text)}</code></td><td class="cv-muted">from ${l.pos} ${escapeHtml(l.op)}</td></tr>`;
  });
  const asm = lines.length
    ? `<table class="cv-table" data-asm><thead><tr><th>assembly</th><th>icode</th></tr></thead><tbody>${lines.join('')}</tbody></table>`
    : '<p class="cv-none">No assembly yet.</p>';
  return `<p class="cv-pass">Pass: <strong>${escapeHtml(s.pass || '')}</strong></p>${now}<h4>Assembly written</h4>${asm}`;
}

// The whole state of step k. marked: code positions the tree's node holds.
export function stateHtml(tl, s, source, marked = new Set()) {
  const generating = s.pass !== null;
  const parts = [];
  if (s.error) {
    const e = s.error;
    parts.push(`<div class="cv-error" role="alert" data-error><strong>The compile stops here:</strong> ${escapeHtml(e.text)}` +
      ` <span>(line ${e.line}${e.token ? `, at the token <code>${escapeHtml(tokenText(e.token))}</code>` : ''}${e.rule ? `, in <span class="cv-rule">${escapeHtml(e.rule)}</span>` : ''})</span></div>`);
  }
  if (!generating) {
    parts.push(section('source', 'Where the parser is', sourceHtml(tl, s, source)));
    parts.push(section('token', 'Current token', tokenHtml(tl, s)));
    parts.push(section('rules', 'Grammar rules running (innermost on top)', rulesHtml(tl, s)));
    parts.push(section('symbols', 'Symbol tables', symbolsHtml(s)));
    parts.push(section('code', 'Code buffer (icode)', codeHtml(tl, s, marked)));
  } else {
    parts.push(section('generator', 'Code generator: icode to assembly', generatorHtml(tl, s, marked)));
    parts.push(section('code', 'Code buffer (icode, complete)', codeHtml(tl, s, marked)));
  }
  return parts.join('');
}

// One line that says what step k did.
export function stepSummary(tl, s) {
  if (s.step === 0) return 'Before the compile starts.';
  const e = tl.events.at(s.last);
  switch (e.t) {
    case 'token': return `The lexer reads the token ${tokenText(e) === 'end of text' ? 'end of text' : `"${tokenText(e)}"`} (${e.name}).`;
    case 'enter': return `The parser enters ${e.rule}.`;
    case 'leave': return `The parser leaves ${e.rule}.`;
    case 'symbol': return `${e.op === 'add' ? 'Adds' : 'Looks up'} "${e.name}" in the ${e.table === 'local' ? 'local' : 'global'} table.`;
    case 'emit': return `Emits ${e.op}${e.operands?.length ? ' ' + e.operands.join(', ') : ''} at position ${e.pos}.`;
    case 'patch': return `Patches the operand at position ${e.pos}: ${e.old} becomes ${e.value} (${e.why}).`;
    case 'error': return `The compile stops: ${e.text}`;
    case 'pass': return `The code generator starts the pass "${e.name}".`;
    case 'translate': return `Translates ${e.pos} ${e.op} into ${(e.asm || []).length} assembly line${(e.asm || []).length === 1 ? '' : 's'}.`;
    default: return e.t;
  }
}
