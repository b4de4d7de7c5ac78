// The run panel beside the compile views. This placeholder only shows its
// title; the panel that runs the program replaces it.
//
// ctx: container      the panel's element
//      editor         the CodeMirror EditorView of the source
//      latest()       the latest compile result: status, stdout, t3, out,
//                     lst (one character per byte, null when not written),
//                     t3Name/outName/lstName, lineOfPosition, lstPositions,
//                     t3Positions, problems, functions, globals, errorLine,
//                     and the source and name it was compiled from
//      onCompile(fn)  calls fn(result) after every compile
//      markSource(cls, lines, scroll), markListing(cls, lines, scroll),
//      markAssembly(cls, lines, scroll)
//                     give exactly these lines (numbered from 1 as shown)
//                     the class cls, an empty list clears it; with scroll
//                     true the first of them is brought into sight
// Further editor extensions (a gutter for breakpoints, say) can be added
// with StateEffect.appendConfig from @codemirror/state.
export function mountRunPanel(ctx) {
  const title = document.createElement('h2');
  title.textContent = 'Run';
  ctx.container.append(title);
}
