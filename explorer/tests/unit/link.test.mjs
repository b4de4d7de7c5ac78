// The fragment: code, step and bp fields read and written, other fields
// kept. Expected base64url texts are those of RFC 4648's test vectors
// (section 10), with "+" and "/" as "-" and "_" and no padding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toBase64url, fromBase64url, readLink, writeLink } from '../../src/link.js';

test('base64url of the RFC 4648 vectors, and back', () => {
  const vectors = [['', ''], ['f', 'Zg'], ['fo', 'Zm8'], ['foo', 'Zm9v'], ['foob', 'Zm9vYg'], ['fooba', 'Zm9vYmE'], ['foobar', 'Zm9vYmFy']];
  for (const [text, code] of vectors) {
    assert.equal(toBase64url(text), code);
    assert.equal(fromBase64url(code), text);
  }
});

test('the bytes that base64 writes as "+" and "/" come out as "-" and "_"', () => {
  // 0xfb 0xff: 111110 111111 1111(00) -> 62 63 60 -> "+/8" in base64.
  assert.equal(toBase64url('\xfb\xff'), '-_8');
  assert.equal(fromBase64url('-_8'), '\xfb\xff');
  // Every byte value survives the round trip.
  const all = Array.from({ length: 256 }, (_, i) => String.fromCharCode(i)).join('');
  assert.equal(fromBase64url(toBase64url(all)), all);
});

test('malformed base64url reads as null', () => {
  for (const code of ['Zm9v=', 'Zm+v', 'Zm/v', 'Z', 'Zm9vY', 'a b']) assert.equal(fromBase64url(code), null, code);
});

test('readLink: each field, absent or malformed fields', () => {
  const none = { code: null, steps: null, breakpoints: [] };
  const cases = [
    ['', none],
    ['#', none],
    ['#code=Zm9v', { ...none, code: 'foo' }],
    ['code=Zm9v', { ...none, code: 'foo' }],
    ['#code=', { ...none, code: '' }],
    ['#code=Z', none],
    ['#code=Zg&step=21,13&bp=4,6', { code: 'f', steps: [21, 13], breakpoints: [4, 6] }],
    ['#step=7', { ...none, steps: [7, 7] }],
    ['#step=7,', none],
    ['#step=-1', none],
    ['#step=1,2,3', none],
    ['#bp=3', { ...none, breakpoints: [3] }],
    ['#bp=3,x', none],
    ['#bp=', none],
    // Keys are whole: "codex=" and "steps=" are other fields.
    ['#codex=Zg&steps=4&bp=2', { ...none, breakpoints: [2] }],
    // The first of two fields of one key counts.
    ['#code=Zg&code=Zm8', { ...none, code: 'f' }],
    ['&&code=Zg&&', { ...none, code: 'f' }],
  ];
  for (const [hash, want] of cases) assert.deepEqual(readLink(hash), want, hash);
});

test('writeLink: fields set, dropped and kept, in the order code, others, step, bp', () => {
  const cases = [
    ['', { code: 'foo' }, '#code=Zm9v'],
    ['#code=Zg&step=3&bp=2', { code: 'foo' }, '#code=Zm9v&step=3&bp=2'],
    ['#step=3&x=1&code=Zg&y', { code: 'fo' }, '#code=Zm8&x=1&y&step=3'],
    ['#code=Zg', { steps: [5, 5], breakpoints: [3, 7] }, '#code=Zg&step=5&bp=3,7'],
    ['#code=Zg', { steps: [22, 14] }, '#code=Zg&step=22,14'],
    ['#code=Zg&step=5&bp=3', { steps: [0, 0] }, '#code=Zg&bp=3'],
    ['#code=Zg&step=5&bp=3', { steps: null, breakpoints: [] }, '#code=Zg'],
    ['#code=Zg&step=5', { steps: [0, 9] }, '#code=Zg&step=0,9'],
    ['#bp=3&code=Zg', {}, '#code=Zg&bp=3'],
    ['#step=5', { steps: null }, '#'],
  ];
  for (const [hash, set, want] of cases) assert.equal(writeLink(hash, set), want, `${hash} ${JSON.stringify(set)}`);
});

test('what writeLink writes, readLink reads back', () => {
  const source = 'main() {\n  print("\xe9", 1);\r\n}\n';
  const hash = writeLink(writeLink('#other=1', { code: source }), { steps: [8, 3], breakpoints: [2] });
  assert.equal(hash.startsWith('#code='), true);
  assert.deepEqual(readLink(hash), { code: source, steps: [8, 3], breakpoints: [2] });
});
