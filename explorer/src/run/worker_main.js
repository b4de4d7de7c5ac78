// The run worker's entry. build.mjs bundles it on its own into a text that
// the page starts as a worker from a Blob URL (a page opened from file://
// may start none from a file), after the text of the machines module,
// which defines createMachinesModule.
import { createPump } from './pump.js';
import { sessionApi } from './session_api.js';

const channel = new MessageChannel();
const tasks = [];
channel.port1.onmessage = () => tasks.shift()();
const defer = fn => {
  tasks.push(fn);
  channel.port2.postMessage(0);
};

const ready = self.createMachinesModule().then(M => createPump({
  api: sessionApi(M),
  post: (message, transfer) => self.postMessage(message, transfer || []),
  now: () => performance.now(),
  defer,
}));

self.onmessage = event => { ready.then(pump => pump.handle(event.data)); };
