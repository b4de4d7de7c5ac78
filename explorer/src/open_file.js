// Where a source comes from besides typing: the menu of examples (the
// programs of examples/, put into the bundle by the build) and a file
// opened from the computer, read as bytes, one character per byte.
// load(source, name) puts it into the editor.
import examples from 'virtual:examples';
import { textOf } from './compiler.js';

export function bindOpen(elementOf, load) {
  const menu = elementOf('examples');
  for (const ex of examples) menu.add(new Option(ex.name, ex.name));
  menu.addEventListener('change', () => {
    const ex = examples.find(e => e.name === menu.value);
    if (ex) load(ex.source, ex.name);
  });
  const input = elementOf('open');
  input.addEventListener('change', async () => {
    const file = input.files[0];
    if (!file) return;
    load(textOf(new Uint8Array(await file.arrayBuffer())), file.name);
    input.value = '';
  });
}
