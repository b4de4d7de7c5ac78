// The run view's controls: operation, the word on its button, key, a
// second key for browsers that keep a function key for themselves (F11 is
// full screen), what it does; and which control a key press means.
export const controls = [
  { op: 'reset', label: 'Reset', key: 'F2', alt: 'Alt+Z', title: 'reset both machines to the start' },
  { op: 'backRun', label: 'Back run', key: 'Shift+F5', alt: 'Alt+Shift+R', title: 'run back to the previous breakpoint' },
  { op: 'backOut', label: 'Back out', key: 'Shift+F11', alt: 'Alt+Shift+U', title: 'back out of the call' },
  { op: 'backOver', label: 'Back over', key: 'Shift+F10', alt: 'Alt+Shift+O', title: 'back one line, over calls' },
  { op: 'backLine', label: 'Back line', key: 'Shift+F8', alt: 'Alt+Shift+L', title: 'back one source line' },
  { op: 'back', label: 'Back', key: 'Shift+F7', alt: 'Alt+Shift+I', title: 'back one instruction' },
  { op: 'step', label: 'Step', key: 'F7', alt: 'Alt+I', title: 'step one instruction' },
  { op: 'line', label: 'Line', key: 'F8', alt: 'Alt+L', title: 'step to the next source line' },
  { op: 'over', label: 'Over', key: 'F10', alt: 'Alt+O', title: 'step over a call' },
  { op: 'out', label: 'Out', key: 'F11', alt: 'Alt+U', title: 'step out of the function' },
  { op: 'cursor', label: 'To cursor', key: 'F4', alt: 'Alt+C', title: "run to the cursor's line" },
  { op: 'run', label: 'Run', key: 'F5', alt: 'Alt+R', title: 'run (again to pause)' },
  { op: 'pause', label: 'Pause', key: 'F6', alt: 'Alt+P', title: 'pause' },
  { op: 'toggle', label: 'Breakpoint', key: 'F9', alt: 'Alt+B', title: "breakpoint on the cursor's line" },
];

// The control of a keydown (its key, code and modifier flags), or null.
// With Alt the letter counts by its place on the keyboard (event.code), as
// Alt+letter types other characters on some layouts.
export function controlOfKey(event) {
  if (event.ctrlKey || event.metaKey) return null;
  const shift = event.shiftKey ? 'Shift+' : '';
  if (event.altKey) {
    const letter = /^Key[A-Z]$/.test(event.code || '') ? event.code.slice(3) : null;
    return (letter && controls.find(c => c.alt === `Alt+${shift}${letter}`)) || null;
  }
  return controls.find(c => c.key === shift + event.key) || null;
}
