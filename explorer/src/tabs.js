// The narrow layout: one column at a time, chosen by a tab bar (Editor,
// Outputs, Run). The tabs follow the usual keys: Left and Right (Home,
// End) move between them and choose. A tab whose column is hidden by the
// header's boxes is hidden too. On a wide page the bar is not shown and
// the columns are plain regions again.
const narrowQuery = '(max-width: 899.98px)';

export class Tabs {
  constructor(bar, onChange) {
    this.bar = bar;
    this.onChange = onChange;
    this.tabs = [...bar.querySelectorAll('[role="tab"]')];
    this.current = this.tabs[0].dataset.tab;
    this.narrow = window.matchMedia(narrowQuery);
    this.narrow.addEventListener('change', () => this.update());
    for (const tab of this.tabs) {
      tab.addEventListener('click', () => this.choose(tab.dataset.tab));
      tab.addEventListener('keydown', event => this.key(tab, event));
    }
    this.update();
  }

  panel(tab) {
    return document.getElementById(tab.dataset.tab);
  }

  shownTabs() {
    return this.tabs.filter(t => !t.hidden);
  }

  choose(id, focus = false) {
    this.current = id;
    this.update();
    if (focus) this.tabs.find(t => t.dataset.tab === id)?.focus();
  }

  key(tab, event) {
    const shown = this.shownTabs();
    const at = shown.indexOf(tab);
    const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: shown.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    this.choose(shown[(to + shown.length) % shown.length].dataset.tab, true);
  }

  // Call after a column was shown or hidden.
  update() {
    const narrow = this.narrow.matches;
    for (const tab of this.tabs) tab.hidden = this.panel(tab).hidden;
    if (!this.shownTabs().some(t => t.dataset.tab === this.current)) this.current = this.shownTabs()[0]?.dataset.tab;
    document.body.classList.toggle('narrow', narrow);
    for (const tab of this.tabs) {
      const panel = this.panel(tab);
      const selected = tab.dataset.tab === this.current;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      panel.classList.toggle('current', selected);
      if (narrow) {
        panel.setAttribute('role', 'tabpanel');
        panel.setAttribute('aria-labelledby', tab.id);
      } else {
        panel.removeAttribute('aria-labelledby');
        if (panel.tagName === 'SECTION') panel.removeAttribute('role');
        else panel.setAttribute('role', 'region');
      }
    }
    this.onChange?.();
  }
}
