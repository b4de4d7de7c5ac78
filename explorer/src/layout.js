// The page's layout: on a wide page the columns (editor, outputs, run
// panel) side by side with splitters between them (splitters.js); on a
// narrow one a column at a time behind tabs (tabs.js); and the copy made
// for printing (print.js). The output views share their column by the
// style sheet's rules alone: side by side while each gets its least width,
// else one under the other.
import { Splitters } from './splitters.js';
import { Tabs } from './tabs.js';
import { bindPrint } from './print.js';

// elementOf(id): the page's element; sourceText(): the editor's text;
// views(): the output views (LineViews). Returns update(), to call after
// a column was shown or hidden.
export function bindLayout(elementOf, sourceText, views) {
  const splitters = new Splitters(elementOf('panes'));
  const tabs = new Tabs(elementOf('pane-tabs'));
  bindPrint(sourceText, views);
  return () => {
    splitters.update();
    tabs.update();
  };
}
