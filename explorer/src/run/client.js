// The page's end of the run worker. The worker is started from a text: the
// machines module's (which defines createMachinesModule) and the worker's
// own bundle (worker_main.js, built apart by build.mjs), as a Blob URL,
// which a page opened from file:// may start. Messages with an id are
// requests whose answer (a `reply` with the same id) resolves them; every
// other message goes to `onMessage`.
import workerSource from 'virtual:run-worker';

export function startRunWorker(onMessage) {
  const factory = globalThis.createMachinesModule;
  if (typeof factory !== 'function') return null;
  const text = `var _scriptDir;\nvar createMachinesModule = (${factory.toString()});\n${workerSource}\n`;
  const worker = new Worker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
  const pending = new Map();
  let nextId = 1;
  worker.onmessage = event => {
    const m = event.data;
    if (m.type !== 'reply') {
      onMessage(m);
      return;
    }
    const resolve = pending.get(m.id);
    pending.delete(m.id);
    if (resolve) resolve(m);
  };
  return {
    post: message => worker.postMessage(message),
    request(message) {
      const id = nextId++;
      worker.postMessage({ ...message, id });
      return new Promise(resolve => pending.set(id, resolve));
    },
  };
}
