// The bytes the page compiles for the editor's text, and the text it
// shows for a file's (or a link's) bytes. Expected bytes are the UTF-8
// and Latin-1 encodings worked out by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textOfBytes, bytesOfText, foldedLength, compiledBytes, latin1Of } from '../../src/source_text.js';

const bytes = (...list) => Uint8Array.from(list);
const ascii = text => Uint8Array.from(text, c => c.charCodeAt(0));
const join = (...parts) => Uint8Array.from(parts.flatMap(p => [...p]));

test('typed text compiles as its UTF-8 bytes', () => {
  const cases = [
    ['café', join(ascii('caf'), bytes(0xc3, 0xa9))],
    ['Grüße', join(ascii('Gr'), bytes(0xc3, 0xbc, 0xc3, 0x9f), ascii('e'))],
    ['€', bytes(0xe2, 0x82, 0xac)],
    ['\u{1f600}', bytes(0xf0, 0x9f, 0x98, 0x80)],
    ['\ufeffx', bytes(0xef, 0xbb, 0xbf, 0x78)],
    ['a\rb', ascii('a\rb')],
  ];
  for (const [text, want] of cases) assert.deepEqual(bytesOfText(text, 'utf8'), want, text);
});

test('bytes that are UTF-8 are shown as their characters, others one character per byte', () => {
  const cases = [
    [join(ascii('Gr'), bytes(0xc3, 0xbc, 0xc3, 0x9f), ascii('e')), 'Grüße', 'utf8'],
    [ascii('caf\xe9'), 'café', 'bytes'],
    // A byte order mark is kept as a character, so that it is compiled again.
    [bytes(0xef, 0xbb, 0xbf, 0x78), '\ufeffx', 'utf8'],
    // Cut short, an encoded surrogate, an overlong "/": not UTF-8.
    [bytes(0x61, 0xc3), 'a\xc3', 'bytes'],
    [bytes(0xed, 0xa0, 0x80), '\xed\xa0\x80', 'bytes'],
    [bytes(0xc0, 0xaf), '\xc0\xaf', 'bytes'],
    // CR LF is a line end in the editor; a lone CR stays.
    // A CR LF after a CR stays: the compiler folds CR CR LF to CR LF, and
    // would fold CR LF once more.
    [ascii('a\r\nb\rc\r\r\n\r\n'), 'a\nb\rc\r\r\n\n', 'utf8'],
    [ascii('\xff\r\n'), '\xff\n', 'bytes'],
    [bytes(), '', 'utf8'],
  ];
  for (const [given, text, kind] of cases) assert.deepEqual(textOfBytes(given), { text, kind }, JSON.stringify(text));
});

// What the compiler reads of some bytes: one pass that folds each CR LF
// pair into LF.
function compilerReads(bytes) {
  const kept = [];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 13 && bytes[i + 1] === 10) continue;
    kept.push(bytes[i]);
  }
  return Uint8Array.from(kept);
}

test('the text of a file compiles as the file: the compiler reads the same bytes', () => {
  // Every byte value, once as UTF-8 characters and once byte for byte,
  // and line ends of every kind.
  const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
  const utf8Every = new TextEncoder().encode(latin1Of(everyByte));
  const ends = ascii('a\r\nb\rc\r\r\nd\n\r\r\r\n\r\n\r');
  for (const file of [everyByte, utf8Every, ends, join(ends, utf8Every), join(everyByte, ends, utf8Every)]) {
    const { text, kind } = textOfBytes(file);
    assert.deepEqual(compilerReads(bytesOfText(text, kind)), compilerReads(file));
  }
  assert.equal(textOfBytes(ends).text.includes('\r\n'), true, 'CR CR LF stays');
  assert.equal(textOfBytes(ascii('a\r\nb\r\n')).text, 'a\nb\n');
});

test('in a source that is not UTF-8, characters 0-255 are bytes and the others their UTF-8 bytes', () => {
  assert.deepEqual(bytesOfText('caf\xe9', 'bytes'), ascii('caf\xe9'));
  assert.deepEqual(bytesOfText('\xe9€\xff\u{1f600}!', 'bytes'),
    bytes(0xe9, 0xe2, 0x82, 0xac, 0xff, 0xf0, 0x9f, 0x98, 0x80, 0x21));
});

test('the length the compiler counts: a CR LF pair is one', () => {
  const cases = [['', 0], ['ab', 2], ['\r\n', 1], ['\r\r\n', 2], ['\n\r', 2], ['\r\n\r\n', 2], ['\r', 1]];
  for (const [text, n] of cases) assert.equal(foldedLength(ascii(text)), n, JSON.stringify(text));
});

test('a text past the limit is encoded only as far as decides: a prefix of its bytes, 2 * limit + 1 of them at least', () => {
  const limit = 5;
  const cases = [
    'abcdefghijk',                  // 11 units: the whole text
    'abcdefghijkl',                 // 12: cut to 11 bytes
    'ééééééééééé',                  // 11 characters of 2 bytes each: whole
    'éééééééééééé',                 // 12 characters: cut to 11 bytes
    'abcdefghij\u{1f600}x',         // the cut falls inside a pair
    'abcdefghijk\u{1f600}x',
    '\u{1f600}'.repeat(8),
  ];
  for (const text of cases) {
    for (const kind of ['utf8', 'bytes']) {
      const whole = bytesOfText(text, kind);
      const got = compiledBytes(text, kind, limit);
      assert.ok(got.length >= Math.min(whole.length, 2 * limit + 1), `${text} ${kind}`);
      assert.ok(text.length <= 2 * limit + 1 || got.length === 2 * limit + 1, `${text} ${kind}`);
      assert.deepEqual(got, whole.subarray(0, got.length), `${text} ${kind}`);
    }
  }
  // Within the limit and past it, as the compiler decides.
  assert.ok(foldedLength(compiledBytes('x'.repeat(5), 'utf8', limit)) <= limit);
  assert.ok(foldedLength(compiledBytes('\r\n'.repeat(6), 'utf8', limit)) > limit);
  assert.ok(foldedLength(compiledBytes('x'.repeat(1e6), 'utf8', limit)) > limit);
});
