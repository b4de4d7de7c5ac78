// The display controls: the text size of the whole page (a CSS variable,
// 8 to 40 pixels in steps of 2) and the light or dark theme (the root
// element's data-theme, which the style sheet follows).
export function bindDisplay(elementOf, onFontSize) {
  elementOf('font-smaller').addEventListener('click', () => fontSize(-2, onFontSize));
  elementOf('font-larger').addEventListener('click', () => fontSize(2, onFontSize));
  const theme = elementOf('theme');
  theme.addEventListener('click', () => {
    const dark = document.documentElement.dataset.theme !== 'dark';
    document.documentElement.dataset.theme = dark ? 'dark' : 'light';
    theme.setAttribute('aria-pressed', String(dark));
    theme.textContent = dark ? 'Light' : 'Dark';
  });
}

function fontSize(step, onFontSize) {
  const root = document.documentElement;
  const now = parseFloat(getComputedStyle(root).getPropertyValue('--font-size')) || 14;
  const size = Math.max(8, Math.min(40, now + step));
  root.style.setProperty('--font-size', `${size}px`);
  onFontSize();
}
