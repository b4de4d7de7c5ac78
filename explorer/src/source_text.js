// Between the bytes the compiler reads and the characters the editor
// shows. A source is one of two kinds:
//   'utf8'   text: the editor's characters, compiled as their UTF-8 bytes
//            (what a UTF-8 file of the same text holds);
//   'bytes'  a file (or link) that is not UTF-8: each byte is one
//            character (Latin-1, 0 to 255), and those characters compile
//            as those bytes again. A character above 255 typed into such
//            a source cannot be one byte: it compiles as its UTF-8 bytes.
// The compiler folds each CR LF pair into one line end as it reads (as
// the command line does), so the editor shows CR LF as an ordinary line
// end: the text with LF alone compiles to the same outputs. A lone CR
// stays as it is, and so does a CR LF that follows a CR.

const utf8 = new TextEncoder();

// The one-character-per-byte string of some bytes.
export function latin1Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

// The bytes of a one-character-per-byte string.
export function bytesOfLatin1(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

// CR LF pairs as LF, for the editor. The compiler folds in one pass, so
// a CR LF after another CR (CR CR LF) is left as it is: folded here, it
// would leave a CR LF pair that the compiler would fold once more.
export function foldLineEnds(text) {
  return text.includes('\r\n') ? text.replace(/(?<!\r)\r\n/g, '\n') : text;
}

// What the editor shows for some bytes: {text, kind}. Valid UTF-8 is its
// characters (a byte order mark stays, as U+FEFF, so that it is compiled
// again); anything else is one character per byte.
export function textOfBytes(bytes) {
  let text;
  let kind = 'utf8';
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    text = latin1Of(bytes);
    kind = 'bytes';
  }
  return { text: foldLineEnds(text), kind };
}

// The bytes of the editor's text, as the kind says.
export function bytesOfText(text, kind) {
  if (kind === 'utf8' || !/[^\x00-\xff]/.test(text)) {
    return kind === 'utf8' ? utf8.encode(text) : bytesOfLatin1(text);
  }
  const parts = [];
  let total = 0;
  // Runs of characters 0-255 as bytes, the others as UTF-8.
  for (const run of text.match(/[\x00-\xff]+|[^\x00-\xff]+/g)) {
    const part = run.charCodeAt(0) <= 0xff ? bytesOfLatin1(run) : utf8.encode(run);
    parts.push(part);
    total += part.length;
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// The length of some bytes as the compiler counts it: a CR LF pair is one.
export function foldedLength(bytes) {
  let n = bytes.length;
  for (let i = 0; i + 1 < bytes.length; ++i) {
    if (bytes[i] === 13 && bytes[i + 1] === 10) {
      --n;
      ++i;
    }
  }
  return n;
}

// The bytes to hand the compiler for the editor's text, when it keeps at
// most `limit` bytes (CR LF pairs counted as one) and refuses a longer
// text whole: the first 2 * limit + 1 bytes, which fold to more than the
// limit, decide that as surely as the whole text would, so a long text
// is not encoded whole. Each character (each UTF-16 unit) is at least one
// byte, so 2 * limit + 2 units give enough bytes; the last unit may be
// half of a pair, which is cut off with the bytes past the prefix.
export function compiledBytes(text, kind, limit) {
  const keep = 2 * limit + 1;
  if (text.length <= keep) return bytesOfText(text, kind);
  return bytesOfText(text.slice(0, keep + 1), kind).subarray(0, keep);
}
