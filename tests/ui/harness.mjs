// Starts the real Kodiva executable on a temporary application folder and drives Debian's
// Chromium through playwright-core. Screenshots go to build/ui-screenshots/.
import { execFileSync, spawn } from 'node:child_process';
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

export function freePort() {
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
// `env` adds to the server's environment (a PATH with fake helper programs, a suite server
// address); without one, the suite server is a loopback port where nobody listens.
// `ownExecutable` runs a copy of the program from the application folder, for tests whose
// update may replace the executable when the program stops.
export async function startKodiva({ env, ownExecutable } = {}) {
  const exe = path.join(repoRoot, 'dist', 'kodiva');
  const ui = path.join(repoRoot, 'dist', 'ui');
  if (!fs.existsSync(exe) || !fs.existsSync(path.join(ui, 'index.html'))) {
    throw new Error('dist/kodiva and dist/ui are missing: run scripts/build.sh first');
  }
  const appDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-ui-'));
  fs.cpSync(ui, path.join(appDir, 'ui'), { recursive: true });
  let program = exe;
  if (ownExecutable) {
    program = path.join(appDir, 'kodiva');
    fs.copyFileSync(exe, program);
    fs.chmodSync(program, 0o755);
  }
  const port = await freePort();
  const nobody = `http://127.0.0.1:${await freePort()}`;
  const offline = { KESTRO_API_BASE: nobody, KESTRO_VAULT_BASE: nobody };
  const child = spawn(program, ['--headless', '--port', String(port), '--app-dir', appDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...offline, ...env },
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

// The real kestro-suite-server on a free port over a fresh data folder, and its operator commands.
export async function startSuiteServer(port) {
  const exe = path.join(repoRoot, 'build', 'kestro-suite-server');
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-suite-'));
  const child = spawn(exe, ['--port', String(port ?? 0), '--data', dataDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const listening = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('kestro-suite-server did not start:\n' + output)), 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk.toString();
      const m = output.match(/listening on port (\d+)/);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.stderr.on('data', (chunk) => { output += chunk.toString(); });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`kestro-suite-server exited with ${code}:\n${output}`));
    });
  });
  const command = (args) => execFileSync(exe, [...args, '--data', dataDir], { encoding: 'utf8' });
  async function stop() {
    if (child.exitCode === null) {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
    }
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
  return { url: `http://127.0.0.1:${listening}`, port: listening, command, stop };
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

// The whole page from its top: scrolled down, a full-page capture draws the sticky phone
// header in the middle of the page.
export async function screenshot(page, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(screenshotDir, name + '.png'), fullPage: true });
}

// The real server, a browser and the interface open in one page; close() ends them all.
export async function openSession() {
  const kodiva = await startKodiva();
  let browser;
  try {
    browser = await launchBrowser();
    const { page, errors } = await openInterface(browser, kodiva.url);
    const close = async () => {
      await browser.close();
      await kodiva.stop();
    };
    return { kodiva, page, errors, close };
  } catch (err) {
    if (browser) await browser.close();
    await kodiva.stop();
    throw err;
  }
}

// A page on a fresh browser context (desktop-sized and accepting downloads unless told
// otherwise) with the interface loaded and its errors collected.
export async function openInterface(browser, url, contextOptions = { viewport: desktop, acceptDownloads: true }) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const errors = watchErrors(page);
  await page.goto(url);
  await page.waitForSelector('body.is-ready');
  return { page, errors };
}

// A request straight to a running Kodiva: a GET without a body, else a JSON POST; its JSON reply.
export async function apiCall(baseUrl, route, body) {
  const response = await fetch(baseUrl + route.replace(/^\//, ''), body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return response.json();
}

// The steps every browser test takes on one page.
export function pageHelpers(page) {
  const frameBody = (slot) => page.$eval(`${slot} iframe`,
    (f) => (f.contentDocument && f.contentDocument.body ? f.contentDocument.body.textContent : ''));
  return {
    go: async (screen) => {
      await page.click(`.nav a[data-screen="${screen}"]`);
      await page.waitForSelector(`#screen-${screen}:not([hidden])`);
    },
    // Waits until no ledger request is in flight (the page counts them on its root element).
    settled: () => page.waitForFunction(() => document.documentElement.dataset.pending === '0'),
    text: async (selector) => (await page.textContent(selector)) ?? '',
    // The text inside a document frame, read through the frame's shared origin.
    frameText: frameBody,
    waitFrameText: (slot, needle) => page.waitForFunction(([s, n]) => {
      const f = document.querySelector(`${s} iframe`);
      return !!(f && f.contentDocument && f.contentDocument.body && f.contentDocument.body.textContent.includes(n));
    }, [slot, needle]),
  };
}
