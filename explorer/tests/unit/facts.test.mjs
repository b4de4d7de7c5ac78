// The facts module against the tools it describes: the opcode table reads
// every example's object file exactly as the compiler's listing shows it,
// the assembly declares the registers and the memory map the module
// gives, the code generator writes the problem texts it names, and the
// run tools end with the statuses it names. Then the rule the module
// stands for: no file of the page's own sources still holds one of these
// facts as a literal. The tools come from the environment (ctest.sh unit).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as facts from '../../src/generated/facts.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const explorer = path.resolve(here, '../..');
const examples = path.resolve(explorer, '../examples');
const given = { compile: process.env.COMPILE_BINARY, t3run: process.env.T3RUN, icoderun: process.env.ICODERUN };
const missing = Object.entries(given).filter(([, file]) => !file).map(([name]) => name);
const tools = Object.fromEntries(Object.entries(given).map(([name, file]) => [name, file && path.resolve(file)]));
const needTools = missing.length ? { skip: `no ${missing.join(', ')} given` } : {};

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'facts-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

function runTool(tool, args) {
  return spawnSync(tools[tool], args, { cwd: scratch, encoding: 'latin1' });
}

// Compiles `source` as base.c in the scratch folder: {stdout, lst, t3, out}.
function compile(base, source) {
  fs.writeFileSync(path.join(scratch, `${base}.c`), source, 'latin1');
  const stdout = runTool('compile', [`${base}.c`]).stdout;
  const read = ext => fs.readFileSync(path.join(scratch, `${base}.${ext}`));
  return { stdout, lst: read('lst').toString('latin1'), t3: read('t3').toString('latin1'), out: read('out') };
}

// The listing's instructions: [position, name, ...operands] per line.
function listed(lst) {
  return lst.split('\n').filter(l => /^\s*\d+ /.test(l)).map(l => {
    const [position, name, ...operands] = l.trim().split(/\s+/);
    return [Number(position), name, ...operands.map(Number)];
  });
}

// The object file's instructions as the opcode table reads them.
function decoded(bytes) {
  const found = [];
  for (let at = facts.objectFile.headerBytes; at < bytes.length;) {
    const op = facts.opcodes[bytes[at]];
    const operands = [];
    for (let k = 0; k < op.operands; ++k) operands.push((bytes[at + 1 + 2 * k] << 8) | bytes[at + 2 + 2 * k]);
    found.push([at - facts.objectFile.headerBytes + 1, op.name, ...operands]);
    assert.equal(op.size, 1 + 2 * op.operands, op.name);
    at += op.size;
  }
  return found;
}

test('the opcode table reads each example\'s object file as its listing shows it', needTools, () => {
  for (const file of fs.readdirSync(examples).filter(f => f.endsWith('.c'))) {
    const base = path.basename(file, '.c');
    const { lst, out } = compile(base, fs.readFileSync(path.join(examples, file), 'latin1'));
    assert.equal((out[0] << 8) | out[1], facts.objectFile.magic, file);
    assert.equal((out[2] << 8) | out[3], facts.objectFile.version, file);
    const instructions = listed(lst);
    assert.deepEqual(decoded(out), instructions, file);
    const [call, stop, first] = instructions;
    assert.deepEqual([call[0], call[1], stop[0], stop[1], first[0], first[1]],
      [facts.startup.callPosition, 'Call', facts.startup.stopPosition, 'Stop', facts.startup.end, 'Func'], file);
  }
});

test('the assembly declares the registers and uses the memory map of the module', needTools, () => {
  const { t3 } = compile('frame', 'main() { print(1); }');
  const symbols = t3.slice(t3.indexOf('.s\n') + 3, t3.indexOf(' print 1\n')).trim().split('\n');
  for (const line of symbols) {
    const [name, number] = line.trim().split(' ');
    assert.equal(facts.registers[name], Number(number), name);
    assert.equal(facts.registers.names[Number(number)], name);
  }
  assert.equal(symbols.length, facts.registers.names.filter(n => !/^r\d+$/.test(n)).length);
  assert.match(t3, new RegExp(`\\n   ld sp #${facts.memoryMap.saveStack} `));
  assert.match(t3, new RegExp(`\\n   ld bp #${facts.memoryMap.frames} `));
  const { t3: global } = compile('global', 'g; main() { print(g); }');
  assert.match(global, new RegExp(`\\n   ld   r1 ${facts.memoryMap.globals + 1}\\n`));
});

test('the code generator writes the problem texts of the module', needTools, () => {
  const { t3 } = compile('problems', 'f() { }\nmain() { print(1); y = f(); print(2); }');
  const lines = t3.split('\n');
  for (const text of [facts.problems.stackUnderflow, facts.problems.unknownOpcode]) {
    assert.ok(lines.includes(text), text);
    assert.ok(facts.assemblyProblems.includes(text), text);
  }
  let sum = `-${facts.limits.registers + 1}`;
  for (let n = facts.limits.registers; n >= 1; --n) sum = `-${n} + (${sum})`;
  const { stdout } = compile('registers', `main() { print(${sum}); }`);
  assert.ok(stdout.split('\n').includes(facts.problems.tooManyRegisters), stdout);
});

test('the run tools end with the statuses the module names', needTools, () => {
  compile('divide', 'main() { x = 0; print(1 / x); }');
  compile('loop', 'main() { while (1) { } }');
  fs.writeFileSync(path.join(scratch, 'bad.t3'), 'no assembly\n');
  fs.writeFileSync(path.join(scratch, 'bad.out'), 'no object');
  const cases = [
    ['t3run', [], 'usage'],
    ['icoderun', ['missing.out'], 'cannotOpen'],
    ['t3run', ['bad.t3'], 'badLine'],
    ['icoderun', ['bad.out'], 'badObject'],
    ['t3run', ['divide.t3'], 'divisionByZero'],
    ['icoderun', ['divide.out'], 'divisionByZero'],
    ['t3run', ['--steps', '100', 'loop.t3'], 'stepLimit'],
    ['icoderun', ['--steps', '100', 'loop.out'], 'stepLimit'],
  ];
  for (const [tool, args, name] of cases) {
    assert.equal(runTool(tool, args).status, facts.status[name], `${tool} ${args.join(' ')}`);
    assert.equal(facts.statuses[facts.status[name]].name, name);
  }
  for (const tool of ['t3run', 'icoderun']) {
    const help = runTool(tool, ['--help']).stdout;
    assert.ok(help.includes(`(default ${facts.limits.stepLimit},`), tool);
    const listedStatuses = [...help.matchAll(/^\s+(\d+) {2}/gm)].map(m => Number(m[1]));
    assert.ok(listedStatuses.length > 0 && listedStatuses.every(s => facts.statuses[s]?.status === s), tool);
  }
});

// Every file of the page's own sources, but the generated ones.
function pageSources(dir = path.join(explorer, 'src')) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap(entry => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'generated' ? [] : pageSources(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}

test('no page source holds the step limit, the memory map or a problem text as a literal', () => {
  const { memoryMap: m, limits, problems } = facts;
  const numbers = [limits.stepLimit, limits.sourceBytes, m.saveStack, m.saveStack + 1, m.globals,
    m.globals + 1, m.frames, m.frames + 1];
  const number = new RegExp(`(?<![\\w.])(${numbers.join('|')})(?![\\w.])`);
  const texts = Object.values(problems).map(t => t.trim());
  const delay = /setTimeout\(.*, \d+\);/;  // milliseconds, not an address
  const found = [];
  for (const file of pageSources()) {
    fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
      const where = `${path.relative(explorer, file)}:${i + 1}`;
      if (number.test(line.replace(delay, ''))) found.push(`${where}: ${line.trim()}`);
      for (const text of texts) if (line.includes(text)) found.push(`${where}: ${line.trim()}`);
    });
  }
  assert.deepEqual(found, []);
});
