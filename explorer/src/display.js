// The display controls: the text size of the whole page (a CSS variable,
// 8 to 40 pixels in steps of 2) and the light or dark theme. The theme
// follows the system's setting (prefers-color-scheme, which the style
// sheet's light-dark() colours follow by themselves) until the learner
// presses the theme button; that choice is the root element's data-theme
// and is remembered in localStorage, for every later visit.
const storageKey = 'explorer-theme';

export function bindDisplay(elementOf, onFontSize) {
  elementOf('font-smaller').addEventListener('click', () => fontSize(-2, onFontSize));
  elementOf('font-larger').addEventListener('click', () => fontSize(2, onFontSize));
}

function fontSize(step, onFontSize) {
  const root = document.documentElement;
  const now = parseFloat(getComputedStyle(root).getPropertyValue('--font-size')) || 14;
  const size = Math.max(8, Math.min(40, now + step));
  root.style.setProperty('--font-size', `${size}px`);
  onFontSize();
}

// 'light', 'dark' or null (no choice, or no storage: a private window).
function chosenTheme() {
  try {
    const theme = localStorage.getItem(storageKey);
    return theme === 'light' || theme === 'dark' ? theme : null;
  } catch {
    return null;
  }
}

function choose(theme) {
  try {
    localStorage.setItem(storageKey, theme);
  } catch {
    // Not remembered; this page still shows it.
  }
  document.documentElement.dataset.theme = theme;
}

// The theme button ("Dark theme", pressed while the page is dark); to be
// bound before the page is drawn, so that a chosen theme shows at once.
export function bindTheme(button) {
  const root = document.documentElement;
  const system = matchMedia('(prefers-color-scheme: dark)');
  const show = () => {
    const theme = chosenTheme();
    if (theme) root.dataset.theme = theme;
    const dark = (root.dataset.theme || (system.matches ? 'dark' : 'light')) === 'dark';
    button.setAttribute('aria-pressed', String(dark));
  };
  button.addEventListener('click', () => {
    choose(button.getAttribute('aria-pressed') === 'true' ? 'light' : 'dark');
    show();
  });
  system.addEventListener('change', show);
  // A choice made in another window of the page.
  window.addEventListener('storage', event => {
    if (event.key === storageKey) show();
  });
  show();
}
