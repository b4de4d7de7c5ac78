// The compile loop: the editor's text compiled again after each change and
// the latest result kept. A change after a quiet spell compiles at once
// (once the editor's own update is done); changes that follow within the
// debounce time wait until none has come for that long. Each compile that
// finishes goes to `shown` (the page's views) and then to every listener
// of onCompile (the run panel).
import { latin1Of } from './source_text.js';

const debounceMs = 10;
const utf8 = new TextEncoder();

export class CompileLoop {
  // compiler: from loadCompiler(); source(): {bytes, text}, the bytes to
  // compile and the editor's text they stand for; name(): the file name
  // as typed (compiled as its UTF-8 bytes); shown(raw, source, text): a
  // compile to show; status(text): a line for the status when a compile
  // could not finish.
  constructor(compiler, { source, name, shown, status }) {
    this.compiler = compiler;
    this.input = { source, name };
    this.shown = shown;
    this.status = status;
    this.raw = null;
    this.source = '';    // the source of `raw`, one character per byte
    this.text = '';      // the same as the editor showed it
    this.bytes = new Uint8Array(0);  // the same as bytes
    this.listeners = [];
    this.timer = 0;
    this.compiledAt = 0;
    this.pending = false;
  }

  onCompile(listener) {
    this.listeners.push(listener);
  }

  schedule() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (performance.now() - this.compiledAt > debounceMs && !this.pending) {
      this.pending = true;
      queueMicrotask(() => {
        this.pending = false;
        this.compileNow();
      });
    } else {
      this.timer = setTimeout(() => this.compileNow(), debounceMs);
    }
  }

  // Compiles now, and drops a compile that was waiting.
  now() {
    clearTimeout(this.timer);
    this.compileNow();
  }

  compileNow() {
    const { bytes, text } = this.input.source();
    const raw = this.tryCompile(bytes, utf8.encode(this.input.name()));
    if (raw === null) return;
    this.bytes = bytes;
    this.source = latin1Of(bytes);
    this.text = text;
    this.raw = raw;
    this.shown(raw, this.source, text);
    for (const listener of this.listeners) listener(this.latest());
    this.compiledAt = performance.now();
  }

  // The compile, or null when the browser's stack ran out; the page says
  // so.
  tryCompile(source, name) {
    try {
      return this.compiler.compile(source, name);
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      this.status('The browser ran out of stack: this program nests too deeply to compile in the page.');
      return null;
    }
  }

  // The latest result with its source and file name, null before the first.
  latest() {
    return this.raw && { ...this.raw, source: this.source, name: this.input.name() };
  }
}
