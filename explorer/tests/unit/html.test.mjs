// escapeHtml: the four characters that end text or a quoted attribute
// become entities; everything else, and a number, stays as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { escapeHtml } from '../../src/html.js';

test('escapeHtml makes text safe in an element and a quoted attribute', () => {
  const cases = [
    ['a < b && c > "d"', 'a &lt; b &amp;&amp; c &gt; &quot;d&quot;'],
    ['&amp;', '&amp;amp;'],
    ["it's ↵ plain", "it's ↵ plain"],
    ['', ''],
    [42, '42'],
  ];
  for (const [text, html] of cases) assert.equal(escapeHtml(text), html, String(text));
});
