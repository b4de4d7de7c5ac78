// The page's address fragment, read and written in one place. It is a list
// of "&"-separated key=value fields:
//   code=   the source's bytes (the bytes the page compiles: UTF-8 for
//           typed text) in base64url (RFC 4648, section 5), no padding
//   name=   the file name, percent-encoded (absent: prog.c)
//   views=  the panes shown, by name, "listing,assembly" (see paneNames)
//   embed=1 the page inside another page: the editor and the chosen panes
//   step=   the steps the run view had taken: "N" on both machines, or
//           "N,M" for the target machine and the icode machine
//   bp=     the breakpoint lines, "3,7"
// writeLink sets the fields it is given and keeps every other field as it
// was; the fields come out in the order code, name, views, the others (in
// their order), step, bp. Reading takes the first field of each key; a
// field of a known key that cannot be read is absent, and `errors` says
// what is wrong with it, in words for the page to show.

// The panes a link can choose, in the order the page shows them.
export const paneNames = ['editor', 'listing', 'assembly', 'object', 'interleaved', 'run', 'compile', 'tree'];

export function toBase64url(text) {
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// What is wrong with a base64url text, null when nothing is.
export function base64urlProblem(code) {
  const bad = /[^A-Za-z0-9_-]/.exec(code);
  if (bad) {
    const shown = bad[0] === '%' ? code.slice(bad.index, bad.index + 3) : bad[0];
    return `“${shown}” at character ${bad.index + 1} is not base64url (only A–Z, a–z, 0–9, - and _ are)`;
  }
  if (code.length % 4 === 1) return `its ${code.length} characters cannot be base64url (one is left over): the text may be cut short`;
  return null;
}

// The one-character-per-byte string of a base64url text, null if malformed.
export function fromBase64url(code) {
  if (base64urlProblem(code) !== null) return null;
  const padded = code.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (code.length % 4)) % 4);
  try {
    return atob(padded);
  } catch {
    return null;
  }
}

// The fields of a fragment ("#" or not), empty ones left out.
export function linkFields(hash) {
  return hash.replace(/^#/, '').split('&').filter(Boolean);
}

const keyOf = field => field.slice(0, Math.max(0, field.indexOf('=')));
const written = new Set(['code', 'name', 'views', 'step', 'bp']);
const quote = value => `“${value.length > 40 ? `${value.slice(0, 40)}…` : value}”`;

function readName(value, errors) {
  let name;
  try {
    name = decodeURIComponent(value);
  } catch {
    errors.push(`its name field ${quote(value)} is not a percent-encoded file name`);
    return null;
  }
  return name === '' ? null : name;
}

function readViews(value, errors) {
  const names = value === '' ? [] : value.split(',');
  const unknown = names.filter(n => !paneNames.includes(n));
  if (unknown.length) {
    errors.push(`its views field names ${unknown.map(quote).join(', ')}, which ${unknown.length > 1 ? 'are not panes' : 'is not a pane'} (the panes are ${paneNames.join(', ')})`);
    return null;
  }
  return names;
}

// {code, name, views, embed, steps, breakpoints, errors}: code the source's
// bytes (one character per byte) or null; name the file name or null;
// views the pane names or null; embed true or false; steps [t3, icode] or
// null; breakpoints the lines, [] for none; errors a list of sentences,
// each starting "its … field", [] when every field could be read.
export function readLink(hash) {
  const fields = linkFields(hash);
  const get = key => fields.find(f => keyOf(f) === key)?.slice(key.length + 1);
  const errors = [];
  const code = get('code');
  let bytes = null;
  if (code !== undefined) {
    const problem = base64urlProblem(code);
    bytes = problem === null ? fromBase64url(code) : null;
    if (bytes === null) errors.push(`its code field is not the program: ${problem || 'it is not base64url'}`);
  }
  const nameField = get('name');
  const name = nameField === undefined ? null : readName(nameField, errors);
  const viewsField = get('views');
  const views = viewsField === undefined ? null : readViews(viewsField, errors);
  const embed = get('embed');
  if (embed !== undefined && embed !== '1' && embed !== '0') errors.push(`its embed field is ${quote(embed)}, but only 1 (on) or 0 (off) can be read`);
  const step = get('step');
  let steps = null;
  if (step !== undefined) {
    if (/^\d+(,\d+)?$/.test(step)) steps = step.split(',').map(Number);
    else errors.push(`its step field is ${quote(step)}, but it holds a number of steps, or two with a comma between`);
  }
  const bp = get('bp');
  let breakpoints = [];
  if (bp !== undefined && bp !== '') {
    if (/^\d+(,\d+)*$/.test(bp)) breakpoints = bp.split(',').map(Number);
    else errors.push(`its bp field is ${quote(bp)}, but it holds line numbers with commas between`);
  }
  return {
    code: bytes,
    name,
    views,
    embed: embed === '1',
    steps: steps ? [steps[0], steps[1] ?? steps[0]] : null,
    breakpoints,
    errors,
  };
}

// The fragment `hash` with the fields of `set` changed: set.code the
// source's bytes (one character per byte; null drops the field);
// set.name the file name (null drops it); set.views the pane names (null
// drops the field); set.steps [t3, icode] (null, or no step on either,
// drops the field; equal counts are written once); set.breakpoints the
// lines (none drops the field). A key left out of `set` keeps its field.
export function writeLink(hash, set) {
  const fields = linkFields(hash);
  const old = key => fields.filter(f => keyOf(f) === key).slice(0, 1);
  const others = fields.filter(f => !written.has(keyOf(f)));
  const field = (key, make) => {
    if (!(key in set)) return old(key);
    return set[key] === null ? [] : [`${key}=${make(set[key])}`];
  };
  const code = field('code', toBase64url);
  const name = field('name', encodeURIComponent);
  const views = field('views', v => v.join(','));
  let step = old('step');
  if ('steps' in set) {
    const s = set.steps;
    step = s && (s[0] > 0 || s[1] > 0) ? [`step=${s[0] === s[1] ? s[0] : s.join(',')}`] : [];
  }
  let bp = old('bp');
  if ('breakpoints' in set) bp = set.breakpoints.length ? [`bp=${set.breakpoints.join(',')}`] : [];
  return '#' + [...code, ...name, ...views, ...others, ...step, ...bp].join('&');
}

// Writes fields into the page's address (history.replaceState, so no
// history entry). The browser refuses more than a few hundred address
// changes in a few seconds, so while they come quickly the address
// follows at most every 250 ms, with the fields set since the last write.
// While held (the address is a link the page could not read, kept for the
// user until they edit), fields are gathered and written on release.
export class LinkWriter {
  constructor(interval = 250) {
    this.interval = interval;
    this.fields = {};
    this.timer = 0;
    this.written = -Infinity;
    this.held = false;
  }

  hold() {
    this.held = true;
    clearTimeout(this.timer);
    this.timer = 0;
  }

  // Ends the hold: the fields gathered meanwhile are written, or with
  // `drop`, forgotten (the address was replaced by another link).
  release(drop = false) {
    if (!this.held) return;
    this.held = false;
    if (drop) this.fields = {};
    else this.set({});
  }

  set(fields) {
    Object.assign(this.fields, fields);
    if (this.timer || this.held) return;
    const wait = this.interval - (performance.now() - this.written);
    if (wait <= 0) {
      this.write();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = 0;
      this.write();
    }, wait);
  }

  write() {
    if (Object.keys(this.fields).length) history.replaceState(null, '', writeLink(location.hash, this.fields));
    this.fields = {};
    this.written = performance.now();
  }
}
