// The header on a narrow page: its controls take several rows there, so
// they fold away behind a Menu button (the heading, Help and the first
// visit's hint stay); on a wide page the button is not shown and every
// control is in sight.
export function bindHeaderMenu(header, button) {
  const set = open => {
    header.classList.toggle('open', open);
    button.setAttribute('aria-expanded', String(open));
  };
  button.addEventListener('click', () => set(!header.classList.contains('open')));
  set(false);
}
