// The source in the page's fragment: "#code=" followed by the source bytes
// in base64url (RFC 4648, section 5) without padding. Other fields of the
// fragment ("&"-separated key=value) are kept as they are.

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

function fields(hash) {
  return hash.replace(/^#/, '').split('&').filter(Boolean);
}

// The source in a fragment, or null when it holds none.
export function decodeFragment(hash) {
  const field = fields(hash).find(f => f.startsWith('code='));
  return field === undefined ? null : fromBase64url(field.slice(5));
}

// The fragment `hash` with its code field set to `source`.
export function encodeFragment(hash, source) {
  const rest = fields(hash).filter(f => !f.startsWith('code='));
  return '#' + [`code=${toBase64url(source)}`, ...rest].join('&');
}
