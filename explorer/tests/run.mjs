// Runs every tests/*.test.mjs with node's test runner, one file after the
// other (each starts its own browser); fails when any of them fails.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const files = fs.readdirSync(here).filter(f => f.endsWith('.test.mjs')).sort();
if (files.length === 0) {
  console.error('no tests/*.test.mjs found');
  process.exit(1);
}
const failed = [];
for (const file of files) {
  const run = spawnSync(process.execPath, ['--test', path.join(here, file)], { stdio: 'inherit' });
  if (run.status !== 0) failed.push(file);
}
if (failed.length) console.error(`failed: ${failed.join(', ')}`);
process.exit(failed.length ? 1 : 0);
