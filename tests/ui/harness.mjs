// Starts the real Kodiva executable on a temporary application folder and drives Debian's
// Chromium through playwright-core. Screenshots go to build/ui-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const screenshotDir = path.join(repoRoot, 'build', 'ui-screenshots');

export const desktop = { width: 1340, height: 840 };
export const phone = { width: 390, height: 844 };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Copies the built interface into a fresh application folder and starts the server on it.
// `env` adds to the server's environment (a PATH with fake helper programs, for instance).
export async function startKodiva({ env } = {}) {
  const exe = path.join(repoRoot, 'dist', 'kodiva');
  const ui = path.join(repoRoot, 'dist', 'ui');
  if (!fs.existsSync(exe) || !fs.existsSync(path.join(ui, 'index.html'))) {
    throw new Error('dist/kodiva and dist/ui are missing: run scripts/build.sh first');
  }
  const appDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-ui-'));
  fs.cpSync(ui, path.join(appDir, 'ui'), { recursive: true });
  const port = await freePort();
  const child = spawn(exe, ['--headless', '--port', String(port), '--app-dir', appDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Kodiva did not start within 20 s:\n' + output)), 20000);
    const onData = (chunk) => {
      output += chunk.toString();
      const m = output.match(/\[KestroCode\] Local engine listening at (\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => { output += chunk.toString(); });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Kodiva exited with ${code} before listening:\n${output}`));
    });
  });
  const base = url.endsWith('/') ? url : url + '/';
  async function stop() {
    if (child.exitCode === null) {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (child.exitCode === null) child.kill('SIGKILL');
    }
    fs.rmSync(appDir, { recursive: true, force: true });
  }
  return { url: base, appDir, stop };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Collects page errors and console errors (a refused inline script or style shows up here).
export function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (err) => errors.push('page error: ' + err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error' || /Ignored call to 'print\(\)'/.test(msg.text())) errors.push('console: ' + msg.text());
  });
  return errors;
}

export async function screenshot(page, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, name + '.png'), fullPage: true });
}

// A page on a fresh browser context with the interface loaded and its errors collected.
export async function openInterface(browser, url, contextOptions) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const errors = watchErrors(page);
  await page.goto(url);
  await page.waitForSelector('body.is-ready');
  return { page, errors };
}
