// The run view's part of the page's fragment: #code=...&step=N(,M)&bp=3,7,
// the step counts of the two machines (one when they are the same) and the
// lines with a breakpoint.
function fragmentFields(hash) {
  return hash.replace(/^#/, '').split('&').filter(Boolean);
}

export function readLink(hash) {
  const fields = fragmentFields(hash);
  const get = key => fields.find(f => f.startsWith(key + '='))?.slice(key.length + 1);
  const step = get('step');
  const bp = get('bp');
  const steps = step && /^\d+(,\d+)?$/.test(step) ? step.split(',').map(Number) : null;
  return {
    steps: steps ? [steps[0], steps[1] ?? steps[0]] : null,
    breakpoints: bp && /^\d+(,\d+)*$/.test(bp) ? bp.split(',').map(Number) : [],
  };
}

export function writeLink(hash, steps, breakpoints) {
  const rest = fragmentFields(hash).filter(f => !f.startsWith('step=') && !f.startsWith('bp='));
  if (steps && (steps[0] > 0 || steps[1] > 0)) rest.push(`step=${steps[0] === steps[1] ? steps[0] : steps.join(',')}`);
  if (breakpoints.length) rest.push(`bp=${breakpoints.join(',')}`);
  return '#' + rest.join('&');
}
