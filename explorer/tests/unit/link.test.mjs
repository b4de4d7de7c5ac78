// The fragment: code, step and bp fields read and written, other fields
// kept. Expected base64url texts are those of RFC 4648's test vectors
// (section 10), with "+" and "/" as "-" and "_" and no padding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { toBase64url, fromBase64url, readLink, writeLink, LinkWriter } from '../../src/link.js';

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

test('readLink: each field, absent fields', () => {
  const none = { code: null, name: null, views: null, embed: false, steps: null, breakpoints: [], errors: [] };
  const cases = [
    ['', none],
    ['#', none],
    ['#code=Zm9v', { ...none, code: 'foo' }],
    ['code=Zm9v', { ...none, code: 'foo' }],
    ['#code=', { ...none, code: '' }],
    ['#code=Zg&step=21,13&bp=4,6', { ...none, code: 'f', steps: [21, 13], breakpoints: [4, 6] }],
    ['#step=7', { ...none, steps: [7, 7] }],
    ['#bp=3', { ...none, breakpoints: [3] }],
    ['#bp=', none],
    ['#name=fact.c', { ...none, name: 'fact.c' }],
    // Percent-encoding: "grü ße.c" as UTF-8.
    ['#name=gr%C3%BC%20%C3%9Fe.c', { ...none, name: 'grü ße.c' }],
    ['#name=', none],
    ['#views=listing,run', { ...none, views: ['listing', 'run'] }],
    ['#views=', { ...none, views: [] }],
    ['#views=editor,listing,assembly,object,interleaved,run', { ...none, views: ['editor', 'listing', 'assembly', 'object', 'interleaved', 'run'] }],
    ['#embed=1', { ...none, embed: true }],
    ['#embed=0', none],
    // Keys are whole: "codex=" and "steps=" are other fields, and other
    // fields are no error.
    ['#codex=Zg&steps=4&bp=2&later=x', { ...none, breakpoints: [2] }],
    // The first of two fields of one key counts.
    ['#code=Zg&code=Zm8', { ...none, code: 'f' }],
    ['&&code=Zg&&', { ...none, code: 'f' }],
  ];
  for (const [hash, want] of cases) assert.deepEqual(readLink(hash), want, hash);
});

test('readLink: a field that cannot be read is absent, and its error names it and what is wrong', () => {
  const cases = [
    ['#code=Z', 'code', /5|1 characters|left over/],
    ['#code=Zm9v!', 'code', /“!” at character 5/],
    ['#code=Zm9v%3D', 'code', /“%3D” at character 5/],
    ['#code=Zm9v=', 'code', /“=” at character 5/],
    ['#step=7,', 'step', /“7,”/],
    ['#step=-1', 'step', /“-1”/],
    ['#step=1,2,3', 'step', /“1,2,3”/],
    ['#bp=3,x', 'bp', /“3,x”/],
    ['#name=%E0%A4%A', 'name', /“%E0%A4%A”/],
    ['#views=listing,trees', 'views', /“trees”, which is not a pane/],
    ['#embed=yes', 'embed', /“yes”/],
  ];
  for (const [hash, key, words] of cases) {
    const link = readLink(hash);
    assert.equal(link.errors.length, 1, hash);
    assert.match(link.errors[0], new RegExp(`^its ${key} field`), hash);
    assert.match(link.errors[0], words, hash);
    const field = { code: 'code', step: 'steps', bp: 'breakpoints', name: 'name', views: 'views', embed: 'embed' }[key];
    assert.deepEqual(link[field], { breakpoints: [], embed: false }[field] ?? null, hash);
  }
  // Every field that cannot be read is named, in the order code, name,
  // views, embed, step, bp; a field that can be read still is.
  const link = readLink('#bp=x&step=y&embed=2&views=a&name=%&code=Zm9v!&later=1');
  assert.deepEqual(link.errors.map(e => e.split(' ')[1]), ['code', 'name', 'views', 'embed', 'step', 'bp']);
  assert.deepEqual(readLink('#code=Zm9v&step=y').code, 'foo');
});

test('writeLink: fields set, dropped and kept, in the order code, name, views, others, step, bp', () => {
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
    ['#code=Zg&embed=1&bp=2', { name: 'grü ße.c', views: ['listing', 'run'] }, '#code=Zg&name=gr%C3%BC%20%C3%9Fe.c&views=listing,run&embed=1&bp=2'],
    ['#code=Zg&name=a.c&views=run', { code: null, name: null, views: null }, '#'],
    ['#name=a.c', { name: 'a&b=c.c' }, '#name=a%26b%3Dc.c'],
    ['#views=run', { views: [] }, '#views='],
  ];
  for (const [hash, set, want] of cases) assert.equal(writeLink(hash, set), want, `${hash} ${JSON.stringify(set)}`);
});

test('what writeLink writes, readLink reads back', () => {
  const source = 'main() {\n  print("\xc3\xa9", 1);\r\n}\n';
  const set = { code: source, name: 'a&b c.c', views: ['assembly', 'interleaved'] };
  const hash = writeLink(writeLink('#other=1&embed=1', set), { steps: [8, 3], breakpoints: [2] });
  assert.equal(hash.startsWith('#code='), true);
  assert.deepEqual(readLink(hash), { ...set, embed: true, steps: [8, 3], breakpoints: [2], errors: [] });
});

test('LinkWriter: held, it gathers the fields and writes them on release, or forgets them', () => {
  const writes = [];
  globalThis.location = { hash: '#code=broken!' };
  globalThis.history = { replaceState: (state, title, hash) => { writes.push(hash); location.hash = hash; } };
  try {
    const writer = new LinkWriter(0);
    writer.hold();
    writer.set({ code: 'f' });
    writer.set({ name: 'a.c' });
    assert.deepEqual(writes, [], 'nothing is written while held');
    writer.release();
    assert.deepEqual(writes, ['#code=Zg&name=a.c']);
    writer.hold();
    writer.set({ code: 'fo' });
    location.hash = '#code=Zm9v';
    writer.release(true);
    writer.set({});
    assert.deepEqual(writes, ['#code=Zg&name=a.c'], 'forgotten');
    writer.set({ views: ['run'] });
    assert.deepEqual(writes, ['#code=Zg&name=a.c', '#code=Zm9v&views=run']);
  } finally {
    delete globalThis.location;
    delete globalThis.history;
  }
});
