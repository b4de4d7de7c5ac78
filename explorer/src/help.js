// Help: an overlay opened by the header's Help button, or by "?" when the
// focus is not in the editor or a text box. It says what the page is, its
// keys (the run view's read from its own buttons, so they are the ones it
// answers to), what each view shows, and a short tour of the language
// with links that load the examples. Escape closes it; the focus stays in
// it while it is open and goes back where it was. Beside it, a first
// visit's hint that points at Help, gone for good once dismissed.
import { escapeHtml } from './html.js';
import { limits } from './generated/facts.js';

const hintKey = 'explorer.hintDismissed';

// A run view button's title, "step one instruction (F7 or Alt+I)", as
// {what, key, alt}; null for another title.
export function keyOfTitle(title) {
  const m = (title || '').match(/^(.+) \(([^()]+) or ([^()]+)\)$/);
  return m ? { what: m[1], key: m[2], alt: m[3] } : null;
}

const views = [
  ['listing', 'Listing', 'the icode, the program for the stack machine: one instruction a line, after its code position. The .lst file.'],
  ['assembly', 'Assembly', 'the same program for the target machine of 32 registers. Each "  ;; ----" line names the icode instruction the lines under it translate; lines that start with ":" are labels, the places jumps and calls go to. The .t3 file.'],
  ['object', 'Object file', 'the bytes of the .out file: the header\'s words by name, then each instruction\'s bytes with its position and opcode.'],
  ['interleaved', 'Interleaved', 'each source line with its listing and assembly lines under it, in place of those views.'],
  ['run', 'Run', 'both machines run the compiled program side by side, an instruction, a line or a call at a time, forwards and backwards, with breakpoints and what each machine holds.'],
  ['compile', 'Compile view', 'how the compiler reads the source and what it makes of it.'],
  ['lessons', 'Lessons', 'short lessons that walk through the language and its compiler on this page.'],
];

// The tour: [text (HTML), example to load or ''].
const tour = [
  ['A program is a list of <b>globals</b> and <b>functions</b>. A global is a name, <code>n;</code>, or an array with its size, <code>a[10];</code>; globals start at 0.', 'primes.c'],
  ['A function is a name, its parameters in parentheses and its body in braces: <code>fact(n) { … }</code>. Any other name a function uses that is no global declared above it is a local of that function: there are no declarations of locals.', 'factorial.c'],
  ['The program starts by calling <code>main()</code>. <code>print(…)</code> prints its arguments, numbers and strings, one after the other; <code>"\\n"</code> in a string is a line end.', 'hello.c'],
  ['<code>if (…) … else …</code> and <code>while (…) …</code> test a value: 0 is false, anything else true. <code>return</code> gives a function\'s value; braces make one statement of many.', 'fibonacci.c'],
  ['Arrays are global and indexed from 0: <code>a[i]</code>. Nothing checks an index: past the end is the next global\'s word.', 'bubble.c'],
  ['<code>&amp;x</code> is the address of a variable and <code>*p</code> the word at an address, so a function can change the variables of its caller.', 'swap.c'],
  ['Calls may be arguments of calls; each argument is worked out before the call.', 'calls.c'],
  ['What it lacks: there is no input, a program only prints. A number in the source is kept in 16 bits (the icode\'s operand), so 65536 compiles as 0. <code>!</code> is the bitwise complement, not a logical not (<code>!1</code> is -2, which is true); <code>&amp;&amp;</code> and <code>||</code> combine bits and always work out both sides.', 'logic.c'],
  [`A source is at most ${limits.sourceBytes} bytes.`, ''],
];

function keysHtml() {
  const run = [...document.querySelectorAll('#run-panel button[data-op]')].map(b => keyOfTitle(b.title)).filter(Boolean);
  const page = [
    ['?', '', 'this help (when the focus is not in the editor or a text box)'],
    ['↑ ↓ PageUp PageDown Home End', '', 'move the cursor of a view (listing, assembly, object file, interleaved)'],
    ['Enter', '', 'in a view: go to where the call or jump on the cursor\'s line leads (or click its underlined target)'],
    ['Ctrl+F', '', 'in a view: find text in it; Enter and Shift+Enter go to the next and previous match, Escape back to the view'],
    ['Escape', '', 'close this help'],
  ];
  const row = ([key, alt, what]) => `<tr><td><kbd>${escapeHtml(key)}</kbd></td><td>${alt ? `<kbd>${escapeHtml(alt)}</kbd>` : ''}</td><td>${escapeHtml(what)}</td></tr>`;
  const runRows = run.length
    ? run.map(k => row([k.key, k.alt, k.what])).join('')
    : '<tr><td colspan="3">The run view is not open: its buttons name their keys.</td></tr>';
  return '<table class="help-keys"><thead><tr><th>Key</th><th>Or</th><th>What it does</th></tr></thead>' +
    `<tbody><tr><th colspan="3" scope="rowgroup">The page</th></tr>${page.map(row).join('')}` +
    `<tr><th colspan="3" scope="rowgroup">The run view (the Alt forms for browsers that keep a function key)</th></tr>${runRows}</tbody></table>`;
}

function viewsHtml() {
  const present = new Set([...document.querySelectorAll('[data-pane]')].map(e => e.dataset.pane));
  return `<dl>${views.filter(([pane]) => present.has(pane))
    .map(([, name, what]) => `<dt>${escapeHtml(name)}</dt><dd>${escapeHtml(what)}</dd>`).join('')}</dl>` +
    '<p>Every source line that compiled to code has a colour of its own, which its lines in every view share: the mouse or the cursor on a line marks its counterparts everywhere.</p>';
}

function tourHtml(examples) {
  return `<ul>${tour.map(([text, example]) => `<li>${text}${example && examples.has(example)
    ? ` <button type="button" class="load-example" data-example="${escapeHtml(example)}">Load ${escapeHtml(example)}</button>` : ''}</li>`).join('')}</ul>`;
}

// elementOf(id): the page's elements; loadExample(name) loads an example
// of the examples menu.
export function bindHelp(elementOf, loadExample, examples) {
  const dialog = elementOf('help');
  const button = elementOf('help-button');
  let back = null;

  const open = () => {
    if (dialog.open) return;
    back = document.activeElement;
    elementOf('help-body').innerHTML =
      '<p>This page is a compiler for a small language, at work as you type: the source in the editor, beside it what the compiler makes of it, and a run of the result on two machines. Nothing leaves your computer.</p>' +
      `<h3>Keys</h3>${keysHtml()}<h3>The views</h3>${viewsHtml()}<h3>The language</h3>${tourHtml(examples)}`;
    dialog.showModal();
    elementOf('help-close').focus();
  };
  const close = () => {
    if (dialog.open) dialog.close();
  };
  dialog.addEventListener('close', () => {
    if (back?.isConnected) back.focus();
    back = null;
  });
  dialog.addEventListener('cancel', event => {
    event.preventDefault();
    close();
  });
  dialog.addEventListener('keydown', event => {
    if (event.key !== 'Tab') return;
    const items = [...dialog.querySelectorAll('button, [href], input, [tabindex]:not([tabindex="-1"])')].filter(e => !e.disabled);
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey ? document.activeElement === first : document.activeElement === last) {
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
    }
  });
  dialog.addEventListener('click', event => {
    const load = event.target.closest('.load-example');
    if (load) {
      close();
      loadExample(load.dataset.example);
    } else if (event.target === dialog) {
      close();  // a click beside the box
    }
  });
  elementOf('help-close').addEventListener('click', close);
  button.addEventListener('click', open);
  document.addEventListener('keydown', event => {
    if (event.key !== '?' || event.ctrlKey || event.altKey || event.metaKey || dialog.open) return;
    const t = event.target;
    if (t.closest?.('.cm-editor') || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName) || t.isContentEditable) return;
    event.preventDefault();
    open();
  });
  bindHint(elementOf);
  return { open, close };
}

function bindHint(elementOf) {
  const hint = elementOf('first-hint');
  let dismissed = false;
  try {
    dismissed = localStorage.getItem(hintKey) === 'yes';
  } catch {
    // No storage (a private window): the hint shows each visit.
  }
  hint.hidden = dismissed;
  elementOf('first-hint-close').addEventListener('click', () => {
    hint.hidden = true;
    try {
      localStorage.setItem(hintKey, 'yes');
    } catch {
      // Not kept: it shows again next visit.
    }
  });
}
