// The time line: a slider over the steps run so far (the furthest the
// machines have been since the start), at the step the first machine
// chosen stands. Dragging it or its keys seek there; with both machines
// chosen the second is taken to the same share of its own steps.
export function timelineHtml() {
  return '<div class="run-timeline"><label>Time line <input type="range" data-timeline min="0" max="0" value="0" step="1" disabled></label> ' +
    '<output data-timeline-at></output></div>';
}

// The ticks of each machine for a value of the slider: the first machine
// at `value`, the others at the same share of their furthest.
export function seekTicks(value, furthest) {
  return furthest.map((f, i) => (i === 0 ? value : furthest[0] > 0 ? Math.round(value * f / furthest[0]) : 0));
}

// deps: where() -> {kinds, ticks, furthest} or null; seek(kinds, ticks),
// a promise (a seek ends any control under way). Answers {show()} to call
// after every change of the machines.
export function bindTimeline(input, { where, seek }) {
  const at = input.closest('.run-timeline').querySelector('[data-timeline-at]');
  let wanted = null;   // a value not yet sought
  let seeking = false;

  async function seekWanted() {
    if (seeking || wanted === null) return;
    const w = where();
    if (!w) return;
    const value = wanted;
    wanted = null;
    seeking = true;
    await seek(w.kinds, seekTicks(value, w.furthest));
    seeking = false;
    seekWanted();
  }

  input.addEventListener('input', () => {
    wanted = Number(input.value);
    seekWanted();
  });

  function show() {
    const w = where();
    input.disabled = !w;
    if (!w) {
      input.max = '0';
      input.value = '0';
      at.textContent = '';
      return;
    }
    input.max = String(w.furthest[0]);
    if (wanted === null && !seeking) input.value = String(w.ticks[0]);
    const value = Number(input.value);
    input.setAttribute('aria-valuetext', `step ${value} of ${w.furthest[0]}`);
    at.textContent = `step ${value} of ${w.furthest[0]}`;
  }

  return { show };
}

