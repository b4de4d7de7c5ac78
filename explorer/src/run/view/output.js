// What the program printed so far.
import { escapeHtml } from './html.js';

const MAX_OUTPUT = 100000;

// The output as text to show: each CR LF (what a "\n" prints) a line break,
// and of a long output its last 100000 bytes.
export function shownOutput(output) {
  const text = output.length > MAX_OUTPUT ? output.slice(-MAX_OUTPUT) : output;
  return (output.length > MAX_OUTPUT ? `… (${output.length - MAX_OUTPUT} bytes before)\n` : '') + text.replace(/\r\n/g, '\n');
}

export function outputHtml(state) {
  return `<pre class="output" data-output>${escapeHtml(shownOutput(state.output))}</pre>`;
}
