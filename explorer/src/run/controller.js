// The run view's buttons and keys: one button per control in the toolbar,
// each showing its word and its key, and the controls' keys anywhere on
// the page (controls.js), each calling `onControl(op)`.
import { controls, controlOfKey } from './controls.js';
import { escapeHtml } from '../html.js';

export function toolbarHtml() {
  return `<label>Machines <select data-machines>
        <option value="both">both</option><option value="t3">target (.t3)</option><option value="icode">icode (.out)</option>
      </select></label>
      ${controls.map(c => `<button type="button" data-op="${c.op}" title="${escapeHtml(`${c.title} (${c.key} or ${c.alt})`)}" ` +
        `aria-keyshortcuts="${c.key} ${c.alt}">${escapeHtml(c.label)} <kbd>${c.key}</kbd></button>`).join('')}`;
}

// The machines chosen in the toolbar: ['t3', 'icode'], ['t3'] or ['icode'].
export function selectedMachines(toolbar) {
  const v = toolbar.querySelector('[data-machines]').value;
  return v === 'both' ? ['t3', 'icode'] : [v];
}

export function mountController(toolbar, onControl) {
  toolbar.addEventListener('click', event => {
    const button = event.target.closest('button[data-op]');
    if (button) onControl(button.dataset.op);
  });
  document.addEventListener('keydown', event => {
    const c = controlOfKey(event);
    if (!c) return;
    event.preventDefault();
    onControl(c.op);
  }, true);
}
