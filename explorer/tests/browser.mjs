// The headless browser of the tests: the machine's Chromium driven by
// puppeteer-core, which downloads nothing. The site folder comes from
// EXPLORER_SITE (default: explorer/site).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = path.resolve(process.env.EXPLORER_SITE || path.join(here, '..', 'site'));

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome']) {
    if (fs.existsSync(p)) return p;
  }
  return null;
}

export async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'explorer-chromium-'));
  const args = [
    '--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', `--user-data-dir=${userDataDir}`,
    '--window-size=1920,1080',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // A large screen, where the output views stand side by side, full height.
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, defaultViewport: { width: 1920, height: 1080 } });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// The page's fragment for a source: "#code=" and its bytes (one character
// per byte) in base64url, then `extra` (the run view's "&step=...").
export const fragmentOf = (source, extra = '') =>
  `#code=${Buffer.from(source, 'latin1').toString('base64url')}${extra}`;

export function pageUrl(fragment = '') {
  return pathToFileURL(path.join(site, 'index.html')).href + fragment;
}

// Opens the page and waits for its first compile; `problems` collects
// every console error and page error, `warnings` the console's warnings.
export async function openPage(browser, fragment = '') {
  const page = await browser.newPage();
  const problems = [];
  const warnings = [];
  page.on('console', m => {
    if (m.type() === 'error') problems.push(m.text());
    if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text());
  });
  page.on('pageerror', e => problems.push(String(e)));
  page.on('requestfailed', r => problems.push(`request failed: ${r.url()}`));
  await page.goto(pageUrl(fragment), { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && window.explorer?.result);
  return { page, problems, warnings };
}

// Waits until the page has compiled more often than `count` times.
export async function compiledAfter(page, count) {
  await page.waitForFunction(n => window.explorer.compiles > n, {}, count);
}

// Opens a source in a page already open through a link, as a user
// following it would, and waits for its compile.
export async function followLink(page, source) {
  const count = await page.evaluate(() => window.explorer.compiles);
  await page.evaluate(hash => { location.hash = hash; }, fragmentOf(source));
  await compiledAfter(page, count);
}
