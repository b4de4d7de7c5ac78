// The WebAssembly compiler behind a plain function: the source and the
// file name go in as bytes (a Uint8Array, or a string of one character
// per byte), the result comes out as the CLI's
// stdout, status and files plus the viewer data. The module is the
// classic script compiler.js that the build puts beside the page.
import { CompileEvents } from './compile_view/events.js';

// Bytes of a one-character-per-byte string.
export function bytesOf(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

// The one-character-per-byte string of some bytes.
export function textOf(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

const asciiDecoder = new TextDecoder('utf-8');

export async function loadCompiler() {
  const module = await globalThis.createCompilerModule();
  const bytes = which => {
    const at = module._explorer_bytes(which);
    return textOf(module.HEAPU8.subarray(at, at + module._explorer_bytes_size(which)));
  };
  const ints = which => {
    const at = module._explorer_ints(which) >> 2;
    return Array.from(module.HEAP32.subarray(at, at + module._explorer_ints_size(which)));
  };
  // Calls `entry` with the source's bytes, their length and the name (each
  // a string of one character per byte or a Uint8Array), each in the
  // module's memory for the call only; returns what it returns.
  const callWith = (source, name, entry) => {
    const sourceBytes = typeof source === 'string' ? bytesOf(source) : source;
    const nameBytes = typeof name === 'string' ? bytesOf(name) : name;
    const sourcePtr = module._malloc(sourceBytes.length + 1);
    const namePtr = module._malloc(nameBytes.length + 1);
    module.HEAPU8.set(sourceBytes, sourcePtr);
    module.HEAPU8.set(nameBytes, namePtr);
    module.HEAPU8[namePtr + nameBytes.length] = 0;
    const stack = module.stackSave();
    try {
      return entry(sourcePtr, sourceBytes.length, namePtr);
    } catch (error) {
      // Should the browser's own stack run out, the module's stack goes
      // back to where it was, so it can go on.
      module.stackRestore(stack);
      throw error;
    } finally {
      module._free(sourcePtr);
      module._free(namePtr);
    }
  };
  // The NUL-terminated text at `at`, one character per byte.
  const textAt = at => {
    let end = at;
    const heap = module.HEAPU8;
    while (heap[end] !== 0) ++end;
    return textOf(heap.subarray(at, end));
  };
  return {
    module,
    // The latest result, read from the module's memory.
    read(jsonPtr) {
      const raw = JSON.parse(textAt(jsonPtr));
      raw.stdout = bytes(0);
      raw.t3 = raw.t3Written ? bytes(1) : null;
      raw.out = raw.outWritten ? bytes(2) : null;
      raw.lst = raw.lstWritten ? bytes(3) : null;
      raw.lineOfPosition = ints(0);
      raw.lstPositions = ints(1);
      raw.t3Positions = ints(2);
      return raw;
    },
    compile(source, name) {
      const started = performance.now();
      const jsonPtr = callWith(source, name, (s, n, p) => module._explorer_compile(s, n, p));
      const raw = this.read(jsonPtr);
      raw.milliseconds = performance.now() - started;
      return raw;
    },
    // The compile watched step by step: {tokens, lexError, code, patches,
    // globals, functions, events, rules} (compile_events.md). The latest
    // result of compile stays as it is. The lists come as JSON, which is
    // ASCII (every other byte escaped), decoded in one step and parsed
    // once; the events as copies of the module's integers and of the
    // assembly's bytes, read by CompileEvents one event at a time.
    // `assembly`, when given, is the .t3 text of the plain compile of the
    // same source and name (one character per byte), which the events then
    // read their assembly lines from rather than from a copy of their own.
    trace(source, name, assembly = null) {
      const at = callWith(source, name, (s, n, p) => module._explorer_trace(s, n, p));
      const lists = JSON.parse(asciiDecoder.decode(module.HEAPU8.subarray(at, at + module._explorer_trace_size())));
      const traceInts = which => {
        const from = module._explorer_trace_ints(which) >> 2;
        return module.HEAP32.slice(from, from + module._explorer_trace_ints_size(which));
      };
      const asmAt = module._explorer_trace_assembly();
      const asmSize = module._explorer_trace_assembly_size();
      const { texts, ...trace } = lists;
      trace.events = new CompileEvents({
        records: traceInts(0),
        starts: traceInts(1),
        texts,
        assembly: typeof assembly === 'string' && assembly.length === asmSize ? assembly : module.HEAPU8.slice(asmAt, asmAt + asmSize),
      });
      return trace;
    },
  };
}

// The part of a result that outside tools read: status, stdout and the
// files as the CLI would leave them, and the compiler's mark of a fatal
// error and its learner notes.
export function publicResult(raw) {
  return {
    status: raw.status,
    stdout: raw.stdout,
    errorMark: raw.errorMark ?? null,
    notes: raw.notes ?? [],
    files: {
      out: raw.out === null ? null : bytesOf(raw.out),
      lst: raw.lst,
      t3: raw.t3,
    },
  };
}
