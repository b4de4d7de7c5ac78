// The run worker's message pump. Everything the run view does is done by
// the run session of the machines module (session_api.js wraps it): the
// pump only hands it the page's messages and runs it in slices of about
// 30 ms, reading its messages between slices, so that a pause or a new
// control is answered at once, and posts what the page shows.
//
// Beside the control under way there may be background runs, each to the
// end of the program on its own: the one behind the verdict of a new
// program, and the one of window.explorer.runToEnd. A new program drops
// both; a new runToEnd drops the one before it, whose call is answered as
// cancelled.
//
// Messages from the page: load {generation, data, breakpoints},
// breakpoints {lines}, control {id, op, machines, arg}, pause {id},
// runToEnd {id, limit, machines (both when not given)}, where {id},
// measure {id}, timeSteps {id, machine, count} (for the benchmark).
// To the page: loaded {generation, load, places}, state {running,
// machines, following}, verdict {generation, results}, reply {id, ...}.
//
// deps: api (session_api.js), post(message, transfer), now() in ms,
// defer(fn) to run fn as a new task.
export const SLICE_MS = 30;
const STATE_EVERY_MS = 100;
const MIN_BUDGET = 1024, MAX_BUDGET = 1 << 24;

export function createPump({ api, post, now, defer }) {
  let loaded = false;
  let control = null;     // {id, started, step: the machines of a step, else null}
  let verdict = null;     // {run, generation}
  let toEnd = null;       // {run, id}
  let budget = 1 << 16;
  let lastState = 0;
  let scheduled = false;

  function kick() {
    if (!scheduled && (control || verdict || toEnd)) {
      scheduled = true;
      defer(work);
    }
  }

  function postState(running) {
    if (!loaded) return;
    const { machines, following, transfer } = api.state();
    post({ type: 'state', running, machines, following }, transfer);
  }

  function finishControl(extra = {}) {
    const { id, started } = control;
    control = null;
    postState(false);
    post({ type: 'reply', id, ms: now() - started, ...extra });
  }

  // Ends the control under way, if any, where it stands.
  function stopControl() {
    if (!control) return;
    api.cancel();
    finishControl({ cancelled: true });
  }

  function dropVerdict() {
    if (verdict) api.dropRun(verdict.run);
    verdict = null;
  }

  function dropToEnd(why) {
    if (!toEnd) return;
    api.dropRun(toEnd.run);
    post({ type: 'reply', id: toEnd.id, error: `runToEnd cancelled by ${why}` });
    toEnd = null;
  }

  // One slice: the control and each background run get the same budget of
  // steps, which is halved or doubled to keep a round near a quarter slice.
  function work() {
    scheduled = false;
    const t0 = now();
    while ((control || verdict || toEnd) && now() - t0 < SLICE_MS) {
      const s0 = now();
      if (control && (control.step ? api.step(control.step) : api.advance(budget))) finishControl();
      if (verdict && api.advanceRun(verdict.run, budget)) {
        const results = api.runResults(verdict.run);
        post({ type: 'verdict', generation: verdict.generation, results });
        dropVerdict();
      }
      if (toEnd && api.advanceRun(toEnd.run, budget)) {
        post({ type: 'reply', id: toEnd.id, results: api.runResults(toEnd.run), ms: now() - toEnd.started });
        api.dropRun(toEnd.run);
        toEnd = null;
      }
      const ms = now() - s0;
      if (ms < SLICE_MS / 4 && budget < MAX_BUDGET) budget *= 2;
      else if (ms > SLICE_MS / 2 && budget > MIN_BUDGET) budget /= 2;
    }
    if (control && now() - lastState >= STATE_EVERY_MS) {
      lastState = now();
      postState(true);
    }
    kick();
  }

  function load(message) {
    stopControl();
    dropVerdict();
    dropToEnd('a new program');
    const { load: status, places } = api.load(message.data);
    api.setBreakpoints(message.breakpoints || []);
    loaded = true;
    post({ type: 'loaded', generation: message.generation, load: status, places });
    postState(false);
    verdict = { run: api.startRun(api.defaultLimit, true), generation: message.generation };
  }

  function handle(message) {
    switch (message.type) {
    case 'load': load(message); break;
    case 'breakpoints': api.setBreakpoints(message.lines); break;
    case 'control':
      stopControl();
      if (!loaded) {
        post({ type: 'reply', id: message.id });
        break;
      }
      // a step of one instruction is started and done by one call in the
      // next slice; the other controls are started here and advanced there
      control = { id: message.id, started: now(), step: message.op === 'step' ? message.machines : null };
      lastState = now();
      if (!control.step) api.control(message.op, message.machines, message.arg ?? null);
      break;
    case 'pause':
      stopControl();
      postState(false);
      post({ type: 'reply', id: message.id });
      break;
    case 'runToEnd':
      dropToEnd('a later runToEnd');
      if (!loaded) post({ type: 'reply', id: message.id, error: 'no program' });
      else toEnd = { run: api.startRun(message.limit, false, message.machines), id: message.id, started: now() };
      break;
    case 'where':
      post({ type: 'reply', id: message.id, where: loaded ? api.where() : null });
      break;
    case 'timeSteps':
      stopControl();
      post({ type: 'reply', id: message.id, ms: loaded ? api.timeSteps(message.machine, message.count, now) : 0 });
      postState(false);
      break;
    case 'measure':
      post({ type: 'reply', id: message.id, ...(loaded ? api.measure() : {}) });
      break;
    default: break;
    }
    kick();
  }

  return { handle };
}
