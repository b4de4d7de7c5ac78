// The stacks: the target's register-save stack (from the word above its
// start up to sp) and the icode machine's operand stack, both top first.
import { registers } from '../../generated/facts.js';
import { MAX_ROWS, SAVE_STACK, changedClass, word } from './html.js';

export function saveStackHtml(state, before) {
  const sp = state.regs[registers.sp];
  if (sp <= SAVE_STACK) return '<p class="none">empty</p>';
  const items = [];
  for (let a = sp; a > SAVE_STACK && items.length < MAX_ROWS; --a) {
    const v = word(state, a);
    items.push(`<li${changedClass(v, before ? word(before, a) : undefined)}><span class="addr">@${a}</span> ${v}</li>`);
  }
  const more = sp - SAVE_STACK > items.length ? `<li class="none">… ${sp - SAVE_STACK - items.length} more</li>` : '';
  return `<ol class="stack" data-save-stack>${items.join('')}${more}</ol>`;
}

// The words below `base` belong to the calls that called the running one.
export function operandStackHtml(state, before) {
  if (!state.stack.length) return '<p class="none">empty</p>';
  const items = state.stack.map((v, i) => {
    const changed = !before || before.stack[i] !== v || i >= before.stack.length ? ' changed' : '';
    const mine = i >= state.base ? '' : ' below';
    return `<li class="${(mine + (before ? changed : '')).trim()}">${v}</li>`;
  });
  return `<ol class="stack" data-stack="${state.stack.join(',')}">${items.reverse().join('')}</ol>`;
}
