// The compile as a time line. Step k is the state once the first k events
// of the trace have happened (step 0: nothing yet). The events are read
// one field at a time where every event is passed over, and as objects
// only where a step is shown. The state is kept small: what only grows
// (tokens, instructions, assembly lines) is a count into the trace's own
// lists; the rule stack is the enter event of its innermost procedure,
// each enter knowing its caller's; what changes otherwise (the symbol
// tables) is a copy taken at checkpoints every `every` steps, so that any
// step is a checkpoint plus at most `every` events replayed, whichever way
// it is reached.

import { place } from './events.js';

const EVERY = 128;
// The fields read for every event of their type.
const EMIT_POS = place('emit', 'pos'), EMIT_LINE = place('emit', 'line'), EMIT_COUNT = place('emit', 'operands');
const PATCH_POS = place('patch', 'pos'), TRANSLATE_POS = place('translate', 'pos');
const ASM_LINES = place('translate', 'asmLines'), RULE = place('enter', 'rule');
const TOKEN_OFFSET = place('token', 'offset'), TOKEN_LENGTH = place('token', 'length');
const SYMBOL = ['op', 'table', 'index', 'name', 'kind', 'addr', 'count'].map(f => place('symbol', f));
// An instruction is its opcode's byte, then two bytes per operand.
const OPERAND_BYTES = 2;

// Symbol kinds as the trace numbers them.
const FUNCTION = 3;
const DEFINITION = 'parse_function_definition';
const isFunction = kind => kind === FUNCTION || /func/i.test(String(kind));

function emptyState() {
  return {
    step: 0,
    tokens: 0,        // tokens read so far
    emits: 0,         // instructions emitted so far
    patches: 0,       // operands patched so far
    asm: 0,           // assembly lines written so far
    translated: 0,    // instructions translated so far
    top: -1,          // the enter event of the procedure running innermost (-1: none)
    definitions: 0,   // function definitions being parsed
    globals: [],      // [{index, name, kind, addr, count}]
    locals: [],       // the current function's: [{index, name, kind, addr, count}]
    fn: null,         // the name of the function being defined
    touched: null,    // {table, index, op} of the last symbol event
    pass: null,       // the code generator's pass
    translate: -1,    // the event index of the last translation
    error: null,      // {text, line, token, rule}
    last: -1,         // the event index of step k (k - 1)
  };
}

function copyState(s) {
  return {
    ...s,
    globals: s.globals.map(g => ({ ...g })),
    locals: s.locals.map(g => ({ ...g })),
  };
}

// e: {index, name, kind, addr, count}, kept as the entry.
function setEntry(table, entry) {
  const e = entry;
  // Entries come in index order; a lookup reports the entry as it is now.
  let i = table.length - 1;
  while (i >= 0 && table[i].index > e.index) --i;
  if (i >= 0 && table[i].index === e.index) table[i] = entry;
  else table.splice(i + 1, 0, entry);
}

// The last instruction emitted whose operands hold each code position, as
// the events come (-1: none).
class OperandOwners {
  constructor() {
    this.owner = new Int32Array(64).fill(-1);
  }

  set(pos, count, event) {
    const end = pos + 1 + count * OPERAND_BYTES;
    if (end > this.owner.length) {
      const wider = new Int32Array(Math.max(end, this.owner.length * 2)).fill(-1);
      wider.set(this.owner);
      this.owner = wider;
    }
    for (let k = 0; k < count * OPERAND_BYTES; ++k) this.owner[pos + 1 + k] = event;
  }

  // {event, operand} of the operand whose first byte is at pos, or null.
  at(pos, emitPos) {
    const event = pos >= 0 && pos < this.owner.length ? this.owner[pos] : -1;
    if (event < 0) return null;
    const operand = (pos - emitPos(event) - 1) / OPERAND_BYTES;
    return Number.isInteger(operand) ? { event, operand } : null;
  }
}

export class Timeline {
  // trace: the compiler's trace result ({events, rules, code, ...}), its
  // events a CompileEvents (events.js).
  constructor(trace, every = EVERY) {
    this.trace = trace;
    this.events = trace.events;
    this.grammar = trace.rules || {};
    this.every = every;
    const ev = this.events;
    const n = ev.length;
    this.tokenEvents = [];     // event indices of tokens
    this.emitEvents = [];
    this.enterEvents = [];
    this.statementEvents = [];
    this.translateEvents = [];
    this.asmBefore = new Int32Array(n + 1);  // per event: assembly lines written before it
    this.match = new Int32Array(n).fill(-1);  // enter <-> leave
    this.caller = new Int32Array(n).fill(-1);  // enter -> the enter of the procedure that called it
    this.openUntil = new Map();  // emit event index -> [{operand, patch event}]
    this.lineOfPos = new Map();  // code position -> source line
    const open = [];
    const owners = new OperandOwners();
    const emitPos = i => ev.field(i, EMIT_POS);
    const texts = ev.texts;
    let asm = 0;
    for (let i = 0; i < n; ++i) {
      const t = ev.type(i);
      this.asmBefore[i] = asm;
      if (t === 'token') this.tokenEvents.push(i);
      else if (t === 'emit') {
        this.emitEvents.push(i);
        const pos = ev.field(i, EMIT_POS);
        owners.set(pos, ev.field(i, EMIT_COUNT), i);
        if (!this.lineOfPos.has(pos)) this.lineOfPos.set(pos, ev.field(i, EMIT_LINE));
      } else if (t === 'enter') {
        this.enterEvents.push(i);
        if (texts[ev.field(i, RULE)] === 'parse_statement') this.statementEvents.push(i);
        if (open.length) this.caller[i] = open[open.length - 1];
        open.push(i);
      } else if (t === 'leave') {
        const at = open.pop();
        if (at !== undefined) {
          this.match[at] = i;
          this.match[i] = at;
        }
      } else if (t === 'patch') {
        const x = owners.at(ev.field(i, PATCH_POS), emitPos);
        if (x) {
          if (!this.openUntil.has(x.event)) this.openUntil.set(x.event, []);
          this.openUntil.get(x.event).push({ operand: x.operand, event: i, value: ev.num(i, 'value'), why: ev.text(i, 'why') });
        }
      } else if (t === 'translate') {
        this.translateEvents.push(i);
        asm += ev.field(i, ASM_LINES);
      }
    }
    this.asmBefore[n] = asm;
    // Translations that start a new source line: the code generator's
    // "statements".
    this.lineStarts = [];
    let line = -1;
    for (const i of this.translateEvents) {
      const l = this.lineOfPos.get(ev.field(i, TRANSLATE_POS)) ?? -1;
      if (l !== line && l > 0) this.lineStarts.push(i);
      line = l;
    }
    this.checkpoints = [emptyState()];
    let s = emptyState();
    for (let i = 0; i < n; ++i) {
      this.apply(s, i);
      if ((i + 1) % every === 0) this.checkpoints.push(copyState(s));
    }
    this.cache = null;
  }

  get length() {
    return this.events.length;
  }

  // Applies event i to state s (whose step is i).
  apply(s, i) {
    const ev = this.events;
    s.step = i + 1;
    s.last = i;
    switch (ev.type(i)) {
      case 'token': s.tokens += 1; break;
      case 'enter': {
        s.top = i;
        if (ev.texts[ev.field(i, RULE)] === DEFINITION) {
          s.definitions += 1;
          s.locals = [];
          s.fn = null;
        }
        break;
      }
      case 'leave':
        if (s.top >= 0) s.top = this.caller[s.top];
        if (ev.texts[ev.field(i, RULE)] === DEFINITION) s.definitions -= 1;
        break;
      case 'symbol': {
        const [op, table, index, name, kind, addr, count] = SYMBOL.map(k => ev.field(i, k));
        const e = { index, name: ev.texts[name], kind, addr, count };
        const local = ev.texts[table] === 'local';
        if (local) {
          if (e.index > 0) setEntry(s.locals, e);
        } else {
          if (e.index > 0) setEntry(s.globals, e);
          if (isFunction(e.kind) && s.definitions > 0) s.fn = e.name;
        }
        s.touched = { table: local ? 'local' : 'global', index, op: ev.texts[op], name: e.name };
        break;
      }
      case 'emit': s.emits += 1; break;
      case 'patch': s.patches += 1; break;
      case 'pass': s.pass = ev.text(i, 'name'); break;
      case 'translate':
        s.translated += 1;
        s.translate = i;
        s.asm += ev.field(i, ASM_LINES);
        break;
      case 'error': {
        const tok = s.tokens ? ev.at(this.tokenEvents[s.tokens - 1]) : null;
        s.error = { text: ev.text(i, 'text'), line: ev.num(i, 'line'), token: tok, rule: s.top >= 0 ? ev.text(s.top, 'rule') : null };
        break;
      }
      default: break;
    }
  }

  // The state after step k (0 <= k <= length). Do not change it: it may
  // be the one handed out last time.
  at(k) {
    k = Math.max(0, Math.min(this.length, k | 0));
    if (this.cache && this.cache.step === k) return this.cache;
    // From the checkpoint before k, or from the state last handed out when
    // it lies between the two; always on a copy of its own.
    const c = Math.floor(k / this.every);
    const near = this.cache && this.cache.step < k && this.cache.step >= c * this.every;
    const s = copyState(near ? this.cache : this.checkpoints[c]);
    for (let i = s.step; i < k; ++i) this.apply(s, i);
    this.cache = s;
    return s;
  }

  // A fresh walk from the start to step k (for tests: what `at` must give).
  walk(k) {
    const s = emptyState();
    for (let i = 0; i < k; ++i) this.apply(s, i);
    return s;
  }

  // ---- what a state shows --------------------------------------------------

  // The current token (the last read) with its index, or null.
  token(s) {
    return s.tokens ? { index: s.tokens - 1, ...this.events.at(this.tokenEvents[s.tokens - 1]) } : null;
  }

  // Tokens read so far, the last `n` of them: [{index, name, text, line, offset, length}].
  tokensRead(s, n = Infinity) {
    const from = Math.max(0, s.tokens - n);
    const out = [];
    for (let i = from; i < s.tokens; ++i) out.push({ index: i, ...this.events.at(this.tokenEvents[i]) });
    return out;
  }

  // The source split at the parser's place: [consumed, current token, rest]
  // as offsets: consumed is [0, token.offset).
  place(s) {
    const t = this.token(s);
    return t ? { consumed: t.offset, from: t.offset, to: t.offset + t.length } : { consumed: 0, from: 0, to: 0 };
  }

  // The rule stack, outermost first, each with its grammar rule.
  rules(s) {
    const out = [];
    for (let at = s.top; at >= 0; at = this.caller[at]) {
      const rule = this.events.text(at, 'rule');
      out.push({ rule, grammar: this.grammar[rule] || '', at });
    }
    return out.reverse();
  }

  // Instructions emitted so far, the last `n`: each with its operands as
  // they stand now: {value, open} (open: to be patched later) or
  // {value, patched: {why, old}}.
  code(s, n = Infinity) {
    const from = Math.max(0, s.emits - n);
    const out = [];
    for (let j = from; j < s.emits; ++j) {
      const i = this.emitEvents[j];
      const e = this.events.at(i);
      const ops = e.operands.map(v => ({ value: v }));
      for (const p of this.openUntil.get(i) || []) {
        const op = ops[p.operand];
        if (!op) continue;
        if (p.event < s.step) {
          op.patched = { why: p.why, old: op.value };
          op.value = p.value;
          op.open = false;
          op.justPatched = p.event === s.last;
        } else if (!op.patched) {
          op.open = true;
          op.why = p.why;
        }
      }
      out.push({ index: j, event: i, pos: e.pos, op: e.op, line: e.line, operands: ops, last: i === s.last });
    }
    return out;
  }

  // The assembly lines written so far, the last `n`: [{text, pos, op,
  // event, index, last}], each translation's lines read from its event.
  assembly(s, n = Infinity) {
    const from = Math.max(0, s.asm - n);
    const out = [];
    // The first translation that wrote a line at or after `from`.
    const list = this.translateEvents;
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.asmBefore[list[mid] + 1] <= from) lo = mid + 1; else hi = mid;
    }
    for (let j = lo; j < list.length && this.asmBefore[list[j]] < s.asm; ++j) {
      const i = list[j];
      const e = this.events.at(i);
      e.asm.forEach((text, k) => {
        const index = this.asmBefore[i] + k;
        if (index >= from && index < s.asm) out.push({ text, pos: e.pos, op: e.op, event: i, index, last: i === s.last });
      });
    }
    return out;
  }

  // The last translation: {pos, op, before, after, asm} or null.
  translation(s) {
    return s.translate >= 0 ? this.events.at(s.translate) : null;
  }

  // ---- moves: the step each control goes to from step k ---------------------

  // The first listed event at or after event `from`, as the step after it.
  static after(list, from) {
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < from) lo = mid + 1; else hi = mid;
    }
    return lo < list.length ? list[lo] + 1 : null;
  }

  // The last listed event before event `before`, as the step after it.
  static before(list, before) {
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < before) lo = mid + 1; else hi = mid;
    }
    return lo > 0 ? list[lo - 1] + 1 : 0;
  }

  // Where a move goes from step k; `back` for its backward twin. Moves:
  // step, token, statement, emit, into, out, cursor (with `offset`, a
  // place in the source). The step itself when there is nowhere to go.
  move(k, what, back = false, offset = 0) {
    const n = this.length;
    const s = this.at(k);
    const listed = list => (back ? Timeline.before(list, k - 1) : Timeline.after(list, k)) ?? k;
    switch (what) {
      case 'step': return Math.max(0, Math.min(n, k + (back ? -1 : 1)));
      case 'token': return listed(this.tokenEvents);
      case 'statement': return listed(this.mergedStatements());
      case 'emit': return listed(this.mergedEmits());
      case 'into': return listed(this.enterEvents);
      case 'out': {
        if (s.top < 0) return back ? 0 : n;
        if (back) return s.top;
        const leave = this.match[s.top];
        return leave >= 0 ? leave + 1 : n;
      }
      case 'cursor': {
        const target = this.stepAtOffset(offset);
        if (target === null) return back ? k : n;
        if (back ? target < k : target > k) return target;
        return k;
      }
      case 'start': return 0;
      case 'end': return n;
      default: return k;
    }
  }

  // Statements: the parser's, then the code generator's source lines.
  mergedStatements() {
    if (!this.statements) this.statements = this.statementEvents.concat(this.lineStarts).sort((a, b) => a - b);
    return this.statements;
  }

  // Instructions: emitted, then translated.
  mergedEmits() {
    if (!this.emitted) this.emitted = this.emitEvents.concat(this.translateEvents).sort((a, b) => a - b);
    return this.emitted;
  }

  // The step at which the lexer reaches a place in the source: the token
  // that holds it, or the first after it (null: none does).
  stepAtOffset(offset) {
    const ev = this.events;
    const list = this.tokenEvents;
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const t = list[mid];
      if (ev.field(t, TOKEN_OFFSET) + Math.max(1, ev.field(t, TOKEN_LENGTH)) <= offset) lo = mid + 1; else hi = mid;
    }
    return lo < list.length ? list[lo] + 1 : null;
  }
}
