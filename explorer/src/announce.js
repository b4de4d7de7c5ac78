// One polite live region for the whole page (#announcer, visually hidden,
// role="status"): announce(text) has a screen reader say `text` once, when
// it has finished what it is saying. For what happens as a result of the
// learner's action and is shown elsewhere too: a compile's outcome, where
// a run stopped. Call it once per outcome, not per change on screen.
let region = null;

function regionOf() {
  if (region?.isConnected) return region;
  region = document.getElementById('announcer');
  if (!region) {
    region = document.createElement('div');
    region.id = 'announcer';
    region.className = 'visually-hidden';
    region.setAttribute('role', 'status');
    document.body.append(region);
  }
  return region;
}

export function announce(text) {
  const el = regionOf();
  // A live region speaks when its text changes: the same words again get
  // a no-break space after them (or lose it), so they are said again.
  el.textContent = el.textContent === text ? `${text}\u00a0` : text;
}

// announce() once the outcomes have come to rest: each say(text) waits
// `quietMs` for a later one, and only the last is said, when it differs
// from the one said before. For outcomes that follow typing, which
// change with every key.
export class Announcer {
  constructor(quietMs, speak = announce) {
    this.quietMs = quietMs;
    this.speak = speak;
    this.said = null;
    this.timer = 0;
  }

  say(text) {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      if (text === this.said) return;
      this.said = text;
      this.speak(text);
    }, this.quietMs);
  }
}
