// Where a source comes from besides typing: the menu of examples (the
// programs of examples/, put into the bundle by the build as one
// character per byte) and a file opened from the computer. Both are
// bytes; load(bytes, name) puts them into the editor (source_text.js
// says how bytes become text).
import examples from 'virtual:examples';
import { bytesOfLatin1 } from './source_text.js';

export function bindOpen(elementOf, load) {
  const menu = elementOf('examples');
  for (const ex of examples) menu.add(new Option(ex.name, ex.name));
  menu.addEventListener('change', () => {
    const ex = examples.find(e => e.name === menu.value);
    if (ex) load(bytesOfLatin1(ex.source), ex.name);
  });
  const input = elementOf('open');
  input.addEventListener('change', async () => {
    const file = input.files[0];
    if (!file) return;
    load(new Uint8Array(await file.arrayBuffer()), file.name);
    input.value = '';
  });
}
