// The download buttons: each saves one output file of the latest compile
// (.out, .lst, .t3) under the name the compiler gave it, and is disabled
// while the compile wrote no such file.
import { bytesOf } from './compiler.js';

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

function baseName(path) {
  return path.split('/').pop() || path;
}
