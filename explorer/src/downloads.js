// The download buttons: each saves one output file of the latest compile
// (.out, .lst, .t3), byte for byte as the CLI writes it, under the name
// the compiler gave it (its bytes read as UTF-8, as the file name was
// typed), and is disabled while the compile wrote no such file.
import { bytesOf } from './compiler.js';
import { bytesOfLatin1, textOfBytes } from './source_text.js';

const buttons = [['save-out', 'out'], ['save-lst', 'lst'], ['save-t3', 't3']];

// latest(): the latest result or null.
export function bindDownloads(elementOf, latest) {
  for (const [button, file] of buttons) {
    elementOf(button).addEventListener('click', () => download(latest(), file));
  }
}

export function enableDownloads(elementOf, raw) {
  for (const [button, file] of buttons) elementOf(button).disabled = raw[file] === null;
}

function download(raw, file) {
  if (!raw || raw[file] === null) return;
  const blob = new Blob([bytesOf(raw[file])], { type: 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = baseName(raw[`${file}Name`]);
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The last part of a path (one character per byte), as text.
function baseName(path) {
  return textOfBytes(bytesOfLatin1(path.split('/').pop() || path)).text;
}
