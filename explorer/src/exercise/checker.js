// The checker for exercises in the page: the WebAssembly module checker.js
// that the build puts beside the page (check/ built with the compiler and
// both machines), added as a classic script only when an exercise is first
// opened, which file:// allows. Exercises go in as the bytes of their JSON
// text, submissions as one character per byte; the answers are the
// module's JSON (explorer/wasm/checker_module.cpp), in which byte strings
// (starter, main, expected, output) are one character per byte.

let loading = null;

// The checker: {open(exercise), check(exercise, source)}, both Uint8Array
// in; loaded once.
export function loadChecker(src = 'checker.js') {
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = () => globalThis.createCheckerModule().then(resolve, reject);
      script.onerror = () => reject(new Error(`${src} cannot be loaded`));
      document.head.append(script);
    }).then(wrap, error => {
      loading = null;
      throw error;
    });
  }
  return loading;
}

function wrap(module) {
  // Calls `entry` with each of `inputs` copied into the module's memory as
  // (pointer, length), and reads the JSON text it returns.
  const call = (entry, ...inputs) => {
    const pointers = inputs.map(bytes => {
      const at = module._malloc(bytes.length + 1);
      module.HEAPU8.set(bytes, at);
      return at;
    });
    const stack = module.stackSave();
    try {
      return JSON.parse(module.UTF8ToString(entry(...inputs.flatMap((bytes, i) => [pointers[i], bytes.length]))));
    } catch (error) {
      module.stackRestore(stack);
      throw error;
    } finally {
      for (const at of pointers) module._free(at);
    }
  };
  return {
    open: exercise => call(module._checker_open, exercise),
    check: (exercise, source) => call(module._checker_check, exercise, source),
  };
}
