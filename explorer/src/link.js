// The page's address fragment, read and written in one place. It is a list
// of "&"-separated key=value fields:
//   code=  the source's bytes in base64url (RFC 4648, section 5), no padding
//   step=  the steps the run view had taken: "N" on both machines, or
//          "N,M" for the target machine and the icode machine
//   bp=    the breakpoint lines, "3,7"
// writeLink sets the fields it is given and keeps every other field as it
// was; the fields come out in the order code, the others (in their order),
// step, bp. Reading takes the first field of each key, and a malformed
// value reads as absent.

export function toBase64url(text) {
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The one-character-per-byte string of a base64url text, null if malformed.
export function fromBase64url(code) {
  if (!/^[A-Za-z0-9_-]*$/.test(code) || code.length % 4 === 1) return null;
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
const known = new Set(['code', 'step', 'bp']);

// {code, steps, breakpoints}: code the source (one character per byte) or
// null; steps [t3, icode] or null; breakpoints the lines, [] for none.
export function readLink(hash) {
  const fields = linkFields(hash);
  const get = key => fields.find(f => keyOf(f) === key)?.slice(key.length + 1);
  const code = get('code');
  const step = get('step');
  const bp = get('bp');
  const steps = step !== undefined && /^\d+(,\d+)?$/.test(step) ? step.split(',').map(Number) : null;
  return {
    code: code === undefined ? null : fromBase64url(code),
    steps: steps ? [steps[0], steps[1] ?? steps[0]] : null,
    breakpoints: bp !== undefined && /^\d+(,\d+)*$/.test(bp) ? bp.split(',').map(Number) : [],
  };
}

// The fragment `hash` with the fields of `set` changed: set.code the
// source; set.steps [t3, icode] (null, or no step on either, drops the
// field; equal counts are written once); set.breakpoints the lines (none
// drops the field). A key left out of `set` keeps its field.
export function writeLink(hash, set) {
  const fields = linkFields(hash);
  const old = key => fields.filter(f => keyOf(f) === key).slice(0, 1);
  const others = fields.filter(f => !known.has(keyOf(f)));
  const code = 'code' in set ? [`code=${toBase64url(set.code)}`] : old('code');
  let step = old('step');
  if ('steps' in set) {
    const s = set.steps;
    step = s && (s[0] > 0 || s[1] > 0) ? [`step=${s[0] === s[1] ? s[0] : s.join(',')}`] : [];
  }
  let bp = old('bp');
  if ('breakpoints' in set) bp = set.breakpoints.length ? [`bp=${set.breakpoints.join(',')}`] : [];
  return '#' + [...code, ...others, ...step, ...bp].join('&');
}

// Writes fields into the page's address (history.replaceState, so no
// history entry). The browser refuses more than a few hundred address
// changes in a few seconds, so while they come quickly the address
// follows at most every 250 ms, with the fields set since the last write.
export class LinkWriter {
  constructor(interval = 250) {
    this.interval = interval;
    this.fields = {};
    this.timer = 0;
    this.written = -Infinity;
  }

  set(fields) {
    Object.assign(this.fields, fields);
    if (this.timer) return;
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
    history.replaceState(null, '', writeLink(location.hash, this.fields));
    this.fields = {};
    this.written = performance.now();
  }
}
