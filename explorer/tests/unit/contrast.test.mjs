// The contrast of the page's two palettes, worked out from the style
// sheet's own values with the WCAG formula: text reads at 4.5:1 or more on
// every background it can stand on (the source lines' colours, the
// highlight, the error line, the selection, the run panel's backgrounds),
// and the focus ring, the views' cursor and the run panel's marks stand
// out at 3:1 or more.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const css = fs.readFileSync(path.join(here, '..', '..', 'src', 'style.css'), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');

// Relative luminance of "#rrggbb", and the ratio of two colours.
function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map(i => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The variables of the :root block: name -> {light, dark}.
function palettes() {
  const block = css.match(/:root\s*\{([^}]*)\}/)[1];
  const vars = {};
  for (const [, name, value] of block.matchAll(/--([\w-]+):\s*([^;]+);/g)) {
    const pair = value.match(/^light-dark\((#[0-9a-f]{6}),\s*(#[0-9a-f]{6})\)$/i);
    if (pair) vars[name] = { light: pair[1], dark: pair[2] };
    else vars[name] = null;
  }
  return vars;
}

const text = ['fg', 'muted', 'error', 'warn', 'kw', 'num', 'str', 'com', 'fn'];
const backgrounds = ['bg', 'panel', 'active', 'sel', 'hl', 'error-bg', 'changed', 'agree', 'disagree',
  's0', 's1', 's2', 's3', 's4', 's5', 's6', 's7'];
// Lines that are no text but must be seen: 3:1 on every background.
const lines = ['cursor', 'mark-t3', 'mark-icode'];
const notColours = ['font-size'];

test('the WCAG formula gives the known ratios', () => {
  assert.equal(contrast('#000000', '#ffffff'), 21);
  assert.equal(contrast('#ffffff', '#ffffff'), 1);
  // #767676 is the lightest grey that reads at 4.5:1 on white.
  assert.ok(contrast('#767676', '#ffffff') >= 4.5);
  assert.ok(contrast('#777777', '#ffffff') < 4.5);
});

test('every variable of the palettes is a text colour, a background or a line', () => {
  const vars = palettes();
  const known = [...text, ...backgrounds, ...lines, 'border'];
  for (const [name, value] of Object.entries(vars)) {
    if (notColours.includes(name)) continue;
    assert.ok(value, `--${name} is light-dark(#rrggbb, #rrggbb)`);
    assert.ok(known.includes(name), `--${name} is checked here`);
  }
  for (const name of known) assert.ok(vars[name], `--${name} is in the style sheet`);
  // Eight colours of source lines, as views.js cycles through.
  assert.equal(backgrounds.filter(b => /^s\d$/.test(b)).length, 8);
});

test('outside the palettes the style sheet names no colour of its own', () => {
  const rest = css.replace(/:root\s*\{[^}]*\}/, '');
  assert.deepEqual(rest.match(/#[0-9a-f]{3,8}\b|rgba?\(|hsla?\(/gi) || [], []);
});

for (const theme of ['light', 'dark']) {
  test(`${theme} theme: text reads at 4.5:1 on every background`, () => {
    const vars = palettes();
    const failures = [];
    for (const t of text) {
      for (const b of backgrounds) {
        const ratio = contrast(vars[t][theme], vars[b][theme]);
        if (ratio < 4.5) failures.push(`--${t} on --${b}: ${ratio.toFixed(2)}`);
      }
    }
    // The tooltip turns the page's colours round.
    const tip = contrast(vars.bg[theme], vars.fg[theme]);
    if (tip < 4.5) failures.push(`tooltip: ${tip.toFixed(2)}`);
    assert.deepEqual(failures, []);
  });

  test(`${theme} theme: the focus ring, the cursor and the run marks stand out at 3:1`, () => {
    const vars = palettes();
    const failures = [];
    for (const l of lines) {
      for (const b of backgrounds) {
        const ratio = contrast(vars[l][theme], vars[b][theme]);
        if (ratio < 3) failures.push(`--${l} on --${b}: ${ratio.toFixed(2)}`);
      }
    }
    assert.deepEqual(failures, []);
  });
}
