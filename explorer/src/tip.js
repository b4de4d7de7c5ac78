// The reference line of an opcode, shown under it: views mark each opcode,
// mnemonic and directive as an element of class "op" with its line in
// data-doc. The tip follows the mouse, the focus, and the keyboard's
// cursor in a view (showTip).
export function bindTips(tip) {
  const follow = event => {
    // A view itself taking the focus shows no tip; its cursor's line does.
    if (event.type === 'focusin' && event.target.classList?.contains('lines')) return;
    showTip(tip, event.target.closest?.('.op'));
  };
  document.addEventListener('mouseover', follow);
  document.addEventListener('focusin', follow);
}

// Shows the tip of `op` (an element of class "op"), or hides it for none.
export function showTip(tip, op) {
  if (!op) {
    tip.hidden = true;
    return;
  }
  tip.textContent = op.dataset.doc;
  tip.hidden = false;
  const box = op.getBoundingClientRect();
  tip.style.left = `${Math.max(0, Math.min(box.left, window.innerWidth - tip.offsetWidth - 8))}px`;
  tip.style.top = `${box.bottom + 4}px`;
}
