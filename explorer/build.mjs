// Builds the explorer into one folder that opens from disk:
//   node explorer/build.mjs [--out DIR]        (default: explorer/site)
//   node explorer/build.mjs --facts-only       (only src/generated/facts.js)
// First the facts the page shares with the compiler and the machines
// (opcodes, memory map, registers, statuses, problem texts, limits) are
// written to src/generated/facts.js by wasm/facts.cpp, built by em++ for
// node and run by this node: em++ is there whenever the site can be built
// at all, and the host compiler need not be. EXPLORER_FACTS_BINARY names a
// facts program built otherwise (the test build's own), to run instead.
// The compiler is built to WebAssembly by em++ from the very source list of
// the compiler_core library in the top CMakeLists.txt, plus the binding in
// wasm/compiler_module.cpp; when wasm/machines_module.cpp exists, the
// machines_core library of machines/CMakeLists.txt is built the same way
// with it. The checker for exercises is a third module, from the checker_core
// library of check/CMakeLists.txt over those two and wasm/checker_module.cpp;
// the page adds its script only when an exercise is opened. Each module is
// one classic script with its WebAssembly inside
// (SINGLE_FILE), so nothing is fetched. The page's JavaScript is bundled
// by esbuild into one classic script (an IIFE), which file:// allows; the
// run worker's (src/run/worker_main.js) is bundled apart and goes into it
// as a text.
// Object files are kept in DIR/../explorer-obj so a rebuild compiles only
// what changed.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');

function parseArgs(argv) {
  const args = { out: path.join(here, 'site'), factsOnly: false };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--out') args.out = path.resolve(argv[++i]);
    else if (argv[i] === '--facts-only') args.factsOnly = true;
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return args;
}

// The sources of `add_library(NAME STATIC ...)` in a CMakeLists.txt and of
// any `target_sources(NAME PRIVATE ...)` for it, as paths relative to that
// file's folder; a `${VAR}` among them stands for the list of a
// `set(VAR ...)` in the same file.
export function librarySources(cmakeFile, name) {
  const text = fs.readFileSync(cmakeFile, 'utf8').replace(/#[^\n]*/g, '');
  const match = text.match(new RegExp(`add_library\\(\\s*${name}\\s+STATIC([^)]*)\\)`));
  if (!match) throw new Error(`no add_library(${name} STATIC ...) in ${cmakeFile}`);
  const added = [...text.matchAll(new RegExp(`target_sources\\(\\s*${name}\\s([^)]*)\\)`, 'g'))].map(m => m[1]);
  const words = [match[1], ...added].join(' ').split(/\s+/).flatMap(word => {
    const variable = word.match(/^\$\{(\w+)\}$/);
    if (!variable) return [word];
    const list = text.match(new RegExp(`set\\(\\s*${variable[1]}\\s([^)]*)\\)`));
    return list ? list[1].split(/\s+/) : [];
  });
  return words.filter(s => s.endsWith('.cpp'));
}

function projectVersion() {
  const text = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8');
  const match = text.match(/project\(\s*compile\s+VERSION\s+([0-9.]+)/);
  return match ? match[1] : '0';
}

// em++'s optimiser loads acorn from Debian's node folder, which a node
// from elsewhere does not search.
function emEnv() {
  const env = { ...process.env };
  if (fs.existsSync('/usr/share/nodejs')) {
    env.NODE_PATH = ['/usr/share/nodejs', env.NODE_PATH].filter(Boolean).join(path.delimiter);
  }
  return env;
}

const compileFlags = () => [
  '-std=c++20', '-O3', '-Wall', '-Wextra', '-fwasm-exceptions',
  `-DCOMPILE_VERSION="${projectVersion()}"`, `-I${root}`,
];

// Runs jobs with at most `limit` at a time.
async function inParallel(items, limit, job) {
  const queue = [...items];
  const workers = Array.from({ length: Math.min(limit, queue.length) }, async () => {
    while (queue.length) await job(queue.shift());
  });
  await Promise.all(workers);
}

async function compileObjects(sources, objDir) {
  fs.mkdirSync(objDir, { recursive: true });
  const objects = [];
  await inParallel(sources, Number(process.env.EXPLORER_JOBS) || Math.min(8, os.cpus().length), async source => {
    const object = path.join(objDir, path.relative(root, source).replace(/[/\\]/g, '_') + '.o');
    objects.push(object);
    const fresh = fs.existsSync(object) && fs.statSync(object).mtimeMs > newestInput(source);
    if (!fresh) await run('em++', [...compileFlags(), '-c', source, '-o', object], { env: emEnv() });
  });
  return objects.sort();
}

// The newest modification time of a source and the project's headers.
let headerTime = null;
function newestInput(source) {
  if (headerTime === null) {
    headerTime = 0;
    for (const dir of ['base', 'driver', 'frontend', 'icode', 'codegen', 'machines', 'check', 'explorer/wasm']) {
      const full = path.join(root, dir);
      if (!fs.existsSync(full)) continue;
      for (const f of fs.readdirSync(full)) {
        if (f.endsWith('.h')) headerTime = Math.max(headerTime, fs.statSync(path.join(full, f)).mtimeMs);
      }
    }
    for (const f of ['build.mjs']) headerTime = Math.max(headerTime, fs.statSync(path.join(here, f)).mtimeMs);
  }
  return Math.max(headerTime, fs.statSync(source).mtimeMs);
}

async function linkModule(objects, exportName, exported, outFile, extra = []) {
  const flags = [...extra,
    '-O3', '-fwasm-exceptions', '-sSINGLE_FILE=1', '-sMODULARIZE=1', `-sEXPORT_NAME=${exportName}`,
    '-sALLOW_MEMORY_GROWTH=1', '-sENVIRONMENT=web,worker,node',
    `-sEXPORTED_FUNCTIONS=${['_malloc', '_free', ...exported].join(',')}`,
    '-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,HEAPU8,HEAP32,stackSave,stackRestore',
  ];
  await run('em++', [...flags, ...objects, '-o', outFile], { env: emEnv() });
}

async function buildCompiler(out, objDir) {
  const sources = librarySources(path.join(root, 'CMakeLists.txt'), 'compiler_core')
    .map(s => path.join(root, s));
  sources.push(path.join(here, 'wasm', 'compiler_module.cpp'));
  if (process.env.EXPLORER_EXTRA_SOURCES) sources.push(...process.env.EXPLORER_EXTRA_SOURCES.split(':'));
  const objects = await compileObjects(sources, path.join(objDir, 'compiler'));
  await linkModule(objects, 'createCompilerModule', ['_explorer_compile', '_explorer_bytes', '_explorer_bytes_size', '_explorer_ints', '_explorer_ints_size', '_explorer_trace', '_explorer_trace_size', '_explorer_trace_ints', '_explorer_trace_ints_size', '_explorer_trace_assembly', '_explorer_trace_assembly_size'], path.join(out, 'compiler.js'));
}

// The C functions a module exports: every function defined in its binding
// file whose name starts with machines_, explorer_ or run_ (a binding that
// includes emscripten/bind.h is linked with embind as well).
function exportedFunctions(binding) {
  const text = fs.readFileSync(binding, 'utf8');
  const names = [...text.matchAll(/^\s*[A-Za-z_][\w\s\*&:<>]*?\b(\w+)\s*\([^;{]*\)\s*\{/gm)]
    .map(m => m[1]).filter(n => /^(machines|explorer|run|checker)_/.test(n));
  return [...new Set(names)].map(n => '_' + n);
}

async function buildMachines(out, objDir) {
  const binding = path.join(here, 'wasm', 'machines_module.cpp');
  if (!fs.existsSync(binding)) return false;
  const dir = path.join(root, 'machines');
  const sources = librarySources(path.join(dir, 'CMakeLists.txt'), 'machines_core').map(s => path.join(dir, s));
  sources.push(binding);
  const objects = await compileObjects(sources, path.join(objDir, 'machines'));
  const embind = fs.readFileSync(binding, 'utf8').includes('emscripten/bind.h') ? ['--bind'] : [];
  await linkModule(objects, 'createMachinesModule', exportedFunctions(binding), path.join(out, 'machines.js'), embind);
  return true;
}

// The checker: the compiler's and the machines' libraries (their objects
// shared with those modules) and the checker's, with wasm/checker_module.cpp.
async function buildChecker(out, objDir) {
  const binding = path.join(here, 'wasm', 'checker_module.cpp');
  const library = (dir, name) =>
    librarySources(path.join(root, dir, 'CMakeLists.txt'), name).map(s => path.join(root, dir, s));
  const objects = [
    ...await compileObjects(library('', 'compiler_core'), path.join(objDir, 'compiler')),
    ...await compileObjects(library('machines', 'machines_core'), path.join(objDir, 'machines')),
    ...await compileObjects([...library('check', 'checker_core'), binding], path.join(objDir, 'checker')),
  ];
  await linkModule(objects, 'createCheckerModule', exportedFunctions(binding), path.join(out, 'checker.js'));
}

// The facts module's text: from EXPLORER_FACTS_BINARY when it is set, else
// from wasm/facts.cpp built by em++ into objDir (again only when a header
// or the program changed) and run by node.
async function factsText(objDir) {
  if (process.env.EXPLORER_FACTS_BINARY) return (await run(process.env.EXPLORER_FACTS_BINARY)).stdout;
  const source = path.join(here, 'wasm', 'facts.cpp');
  const program = path.join(objDir, 'facts.cjs');
  fs.mkdirSync(objDir, { recursive: true });
  const fresh = fs.existsSync(program) && fs.statSync(program).mtimeMs > newestInput(source);
  if (!fresh) {
    await run('em++', [...compileFlags(), '-sENVIRONMENT=node', '-sSINGLE_FILE=1', source, '-o', program], { env: emEnv() });
  }
  return (await run(process.execPath, [program])).stdout;
}

// Writes src/generated/facts.js; through a file of its own and a rename,
// so that a bundle never reads half a module.
async function writeFacts(objDir) {
  const dir = path.join(here, 'src', 'generated');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'facts.js');
  const text = await factsText(objDir);
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  const part = `${file}.${process.pid}`;
  fs.writeFileSync(part, text);
  fs.renameSync(part, file);
}

// The programs of examples/, as one character per byte.
function examples() {
  const dir = path.join(root, 'examples');
  return fs.readdirSync(dir).filter(f => f.endsWith('.c')).sort().map(name => ({
    name, source: fs.readFileSync(path.join(dir, name)).toString('latin1'),
  }));
}

// The lessons of lessons/, parsed (a lesson that does not parse stops the
// build with its file and line) and in their order, without the tasks'
// answers, which only the tests read.
async function lessons() {
  const { parseLesson, orderLessons } = await import('./src/lessons.js');
  const dir = path.join(root, 'lessons');
  const files = fs.readdirSync(dir).filter(f => f.endsWith('.md') && f !== 'README.md').sort();
  const parsed = files.map(f => parseLesson(fs.readFileSync(path.join(dir, f), 'utf8'), `lessons/${f}`));
  return orderLessons(parsed).map(l => ({ ...l, tasks: l.tasks.map(({ answer, ...task }) => task) }));
}

// The run worker: its own bundle, a classic script, handed to the page's
// bundle as a text (virtual:run-worker) that the page starts from a Blob URL.
async function workerText() {
  const result = await esbuild.build({
    entryPoints: [path.join(here, 'src', 'run', 'worker_main.js')],
    bundle: true, minify: true, format: 'iife', target: 'chrome100',
    write: false, logLevel: 'warning', legalComments: 'none',
  });
  return result.outputFiles[0].text;
}

async function bundle(out) {
  const worker = await workerText();
  const workerPlugin = {
    name: 'run-worker',
    setup(build) {
      build.onResolve({ filter: /^virtual:run-worker$/ }, () => ({ path: 'run-worker', namespace: 'run-worker' }));
      build.onLoad({ filter: /.*/, namespace: 'run-worker' }, () => ({
        contents: `export default ${JSON.stringify(worker)};`, loader: 'js',
      }));
    },
  };
  const lessonsPlugin = {
    name: 'lessons',
    setup(build) {
      build.onResolve({ filter: /^virtual:lessons$/ }, () => ({ path: 'lessons', namespace: 'lessons' }));
      build.onLoad({ filter: /.*/, namespace: 'lessons' }, async () => ({
        contents: `export default ${JSON.stringify(await lessons())};`, loader: 'js',
      }));
    },
  };
  const examplesPlugin = {
    name: 'examples',
    setup(build) {
      build.onResolve({ filter: /^virtual:examples$/ }, () => ({ path: 'examples', namespace: 'examples' }));
      build.onLoad({ filter: /.*/, namespace: 'examples' }, () => ({
        contents: `export default ${JSON.stringify(examples())};`, loader: 'js',
      }));
    },
  };
  await esbuild.build({
    entryPoints: [path.join(here, 'src', 'main.js')],
    bundle: true, minify: true, format: 'iife', target: 'chrome100',
    outfile: path.join(out, 'app.js'), plugins: [examplesPlugin, workerPlugin, lessonsPlugin], logLevel: 'warning',
    legalComments: 'none',
  });
}

function writePage(out, withMachines) {
  let html = fs.readFileSync(path.join(here, 'src', 'index.html'), 'utf8');
  const machines = withMachines ? '<script src="machines.js"></script>\n' : '';
  html = html.replace('<!--machines-->', machines);
  fs.writeFileSync(path.join(out, 'index.html'), html);
  fs.copyFileSync(path.join(here, 'src', 'style.css'), path.join(out, 'style.css'));
}

async function main() {
  const { out, factsOnly } = parseArgs(process.argv.slice(2));
  const objDir = path.join(path.dirname(out), path.basename(out) + '-obj');
  await writeFacts(objDir);
  if (factsOnly) return;
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  await buildCompiler(out, objDir);
  const withMachines = await buildMachines(out, objDir);
  await buildChecker(out, objDir);
  await bundle(out);
  writePage(out, withMachines);
  let total = 0;
  for (const f of fs.readdirSync(out)) total += fs.statSync(path.join(out, f)).size;
  console.log(`site: ${path.join(out, 'index.html')} (${total} bytes)`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch(error => {
    console.error(error.stderr || error.message || error);
    process.exit(1);
  });
}
