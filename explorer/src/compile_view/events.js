// The compile's events as the trace gives them (compile_events.md): one
// Int32Array of records, one after another, where each event's record
// begins, the texts the records name by index, and the compile's assembly
// text as bytes, which a translation names by a range. Nothing is decoded
// up front: `at(i)` makes one event into a plain object, and `num` /
// `text` (by a field's name) or `field` (by its place) read one field of
// one event, for the passes over every event.
import { traceRecords } from '../generated/facts.js';

// Each type's fields in the order of its record, after the type itself
// (the recorder's own table, driver/trace.h): `$name` a text's index,
// `name*` a count then that many numbers, `name@` a generator state (the
// register counter, a depth, the stack's texts bottom first), `#asm` the
// assembly's first byte, its end and its count of lines; any other name a
// number.
export const FIELDS = traceRecords;

// Each type's fields as readers: [name, how] with how one of these.
const NUMBER = 0, TEXT = 1, LIST = 2, STATE = 3, ASM = 4;
const READERS = {};
for (const [type, fields] of Object.entries(FIELDS)) {
  READERS[type] = fields.map(f =>
    f === '#asm' ? ['asm', ASM]
      : f[0] === '$' ? [f.slice(1), TEXT]
        : f.endsWith('*') ? [f.slice(0, -1), LIST]
          : f.endsWith('@') ? [f.slice(0, -1), STATE] : [f, NUMBER]);
}

// Where each field up to the first of varying length lies after the type:
// {type: {name: k}} (for a count, its own place; `#asm` gives asmFrom,
// asmTo and asmLines).
const PLACES = {};
for (const [type, readers] of Object.entries(READERS)) {
  const places = PLACES[type] = {};
  let k = 0;
  for (const [name, how] of readers) {
    if (how === ASM) {
      Object.assign(places, { asmFrom: k, asmTo: k + 1, asmLines: k + 2 });
      k += 3;
    } else {
      places[name] = k++;
      if (how === LIST || how === STATE) break;
    }
  }
}

// Where a field lies in its type's record, for `field` in a loop over
// many events.
export const place = (type, name) => PLACES[type][name];

// The one-character-per-byte string of some bytes.
const textOf = bytes => String.fromCharCode.apply(null, bytes);

export class CompileEvents {
  // records, starts: Int32Arrays; texts: strings; assembly: the assembly
  // text, as bytes (a Uint8Array) or as a string of one character per byte.
  constructor({ records, starts, texts, assembly }) {
    this.records = records;
    this.starts = starts;
    this.texts = texts;
    this.assembly = assembly;
  }

  get length() {
    return this.starts.length;
  }

  // Event i's type: 'token', 'enter', ...
  type(i) {
    return this.texts[this.records[this.starts[i]]];
  }

  // The number at place k of event i's fields (k from `place`).
  field(i, k) {
    return this.records[this.starts[i] + 1 + k];
  }

  // A number of event i by its name (a field of fixed place).
  num(i, name) {
    const at = this.starts[i];
    return this.records[at + 1 + PLACES[this.texts[this.records[at]]][name]];
  }

  // A text of event i by its name.
  text(i, name) {
    return this.texts[this.num(i, name)];
  }

  // The lines of assembly [from, to), without their line ends.
  lines(from, to) {
    const a = this.assembly;
    const isText = typeof a === 'string';
    const out = [];
    for (let at = from; at < to;) {
      let stop = isText ? a.indexOf('\n', at) : a.indexOf(10, at);
      if (stop < 0 || stop > to) stop = to;
      out.push(isText ? a.slice(at, stop) : textOf(a.subarray(at, stop)));
      at = stop + 1;
    }
    return out;
  }

  // Event i as a plain object: {t, ...its fields} (compile_events.md).
  at(i) {
    const r = this.records, texts = this.texts;
    let p = this.starts[i];
    const t = texts[r[p++]];
    const e = { t };
    for (const [name, how] of READERS[t]) {
      if (how === NUMBER) e[name] = r[p++];
      else if (how === TEXT) e[name] = texts[r[p++]];
      else if (how === LIST) {
        const n = r[p++];
        e[name] = Array.from(r.subarray(p, p + n));
        p += n;
      } else if (how === STATE) {
        const registers = r[p++], n = r[p++];
        const stack = new Array(n);
        for (let k = 0; k < n; ++k) stack[k] = texts[r[p + k]];
        e[name] = { stack, registers };
        p += n;
      } else {
        e.asm = this.lines(r[p], r[p + 1]);
        p += 3;
      }
    }
    return e;
  }

  // Every event as an object (for tests and tools; the page reads them one by one).
  toArray() {
    return Array.from({ length: this.length }, (_, i) => this.at(i));
  }
}
