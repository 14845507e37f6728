// Support and updates from the browser against real servers: a request written while the
// suite server is down is kept and shown as waiting, one written once it is up is sent with
// the server's reference, the next sync cycle sends the kept one, and About shows a published
// update with its notes and the restart button once it is downloaded and verified.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, freePort, launchBrowser, openInterface, phone, screenshot, startKodiva, startSuiteServer,
  watchErrors } from './harness.mjs';

let kodiva;
let suite;
let suitePort;
let browser;
let page;
let errors;
let scratch;

async function openScreen(screen) {
  await page.goto(kodiva.url + '#' + screen);
  await page.waitForSelector(`#screen-${screen}:not([hidden])`);
  await page.waitForFunction(() => document.documentElement.dataset.pending === '0');
}

async function submit(formId) {
  await page.click(`#${formId} button[type="submit"]`);
  await page.waitForFunction((id) => !document.getElementById(id).dataset.busy, formId);
}

async function fill(formId, values) {
  for (const [name, value] of Object.entries(values)) {
    const selector = `#${formId} [name="${name}"]`;
    if (await page.$eval(selector, (el) => el.tagName) === 'SELECT') await page.selectOption(selector, value);
    else await page.fill(selector, value);
  }
}

async function statusOf(subject) {
  return page.$eval('#ticketList', (list, s) => {
    const row = Array.from(list.querySelectorAll('tr')).find((r) => r.textContent.includes(s));
    return row ? row.textContent : '';
  }, subject);
}

describe('Support and updates in the browser', () => {
  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-support-ui-'));
    suitePort = await freePort();
    kodiva = await startKodiva({ env: { KESTRO_API_BASE: `http://127.0.0.1:${suitePort}` }, ownExecutable: true });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop }));
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (suite) await suite.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('Support is a tab of Settings', async () => {
    await openScreen('settings-about');
    await page.click('#screen-settings-about .settings-tab[href="#settings-support"]');
    await page.waitForSelector('#screen-settings-support:not([hidden])');
    assert.match(await page.textContent('#ticketList'), /No requests yet\./);
  });

  test('a request without a way to reply is refused beside its form and nothing is kept', async () => {
    await openScreen('settings-support');
    await fill('supportForm', { name: 'Wanjiku', message: 'Receipts print short.' });
    await submit('supportForm');
    assert.equal(await page.textContent('#supportForm .form-error'),
      'Please include your email or WhatsApp phone so we can reply.');
    assert.equal(await page.inputValue('#spMessage'), 'Receipts print short.', 'the form keeps what was typed');
    assert.equal(fs.existsSync(path.join(kodiva.appDir, 'data', 'kestro_tickets.json')), false);
  });

  test('written while the suite server is down, a request is kept and shown as waiting', async () => {
    await fill('supportForm', { email: 'w@example.com', subject: 'Offline request' });
    await submit('supportForm');
    assert.match(await page.textContent('#supportForm .form-ok'),
      /^Kept on this computer as TCK-LOCAL-\d{6}; it will be sent when Kodiva is back online\.$/);
    await page.waitForFunction(() => document.getElementById('ticketList').textContent.includes('Offline request'));
    assert.match(await statusOf('Offline request'), /Waiting to send/);
    assert.equal(await page.inputValue('#spMessage'), '', 'the form is cleared once the request is kept');
  });

  test('with the suite server up, a provider request is sent and the next cycle sends the kept one', async () => {
    suite = await startSuiteServer(suitePort);
    await fill('providerForm', { channel: 'WhatsApp', providerName: 'Tiara', country: 'Kenya', contact: 'ops@plot.co.ke' });
    await submit('providerForm');
    assert.equal(await page.textContent('#providerForm .form-error'), '');
    assert.match(await page.textContent('#providerForm .form-ok'), /^Sent\. Your reference is TCK-\d{8}-\d{6}\.$/);
    await page.waitForFunction(() => document.getElementById('ticketList').textContent.includes('[PROVIDER REQUEST]'));
    assert.match(await statusOf('[PROVIDER REQUEST] WhatsApp: Tiara (Kenya)'), /Sent/);

    // Check for updates runs a sync cycle, whose first step sends the kept ticket.
    await openScreen('settings-about');
    await page.click('#updateCheck');
    const deadline = Date.now() + 20000;
    let stored = [];
    while (Date.now() < deadline) {
      stored = JSON.parse(suite.command(['tickets']));
      if (stored.length === 2) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(stored.length, 2, 'the suite server received both requests');
    await openScreen('settings-support');
    await page.waitForFunction(() => !document.getElementById('ticketList').textContent.includes('Waiting to send'));
    assert.match(await statusOf('Offline request'), /Sent/);
  });

  test('About shows a published update with its notes, and the restart button once it is verified', async () => {
    const build = path.join(scratch, 'kodiva-next');
    fs.writeFileSync(build, '#!/bin/sh\nexit 0\n');
    suite.command(['publish', '--app', 'kodiva', '--os', 'linux-x64', '--version', '1.3.0', '--file', build,
      '--notes', 'Faster receipts.']);
    await openScreen('settings-about');
    // A cycle still running from the last check makes a new one do nothing: ask again until one runs.
    for (let attempt = 0; attempt < 4; attempt += 1) {
      await page.click('#updateCheck');
      try {
        await page.waitForSelector('#updateRestart:not([hidden])', { timeout: 9000 });
        break;
      } catch (err) {
        if (attempt === 3) throw err;
      }
    }
    assert.equal(await page.textContent('#aboutUpdate'), 'Version 1.3.0 is ready. Restart Kodiva to finish updating.');
    assert.equal(await page.textContent('#aboutNotes'), 'Faster receipts.');
    assert.ok(fs.existsSync(path.join(kodiva.appDir, 'updates', 'apply_update.sh')));
    await screenshot(page, 'settings-about-update-ready-desktop');
  });

  test('the Support screen at phone width without sideways scrolling', async () => {
    const phonePage = await browser.newPage({ viewport: phone });
    const phoneErrors = watchErrors(phonePage);
    await phonePage.goto(kodiva.url + '#settings-support');
    await phonePage.waitForSelector('#screen-settings-support:not([hidden])');
    await phonePage.waitForFunction(() => document.documentElement.dataset.pending === '0');
    const overflow = await phonePage.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the Support screen scrolls sideways by ${overflow} px on a phone`);
    await screenshot(phonePage, 'settings-support-phone');
    await phonePage.close();
    assert.deepEqual(phoneErrors, []);
  });

  test('no page errors and no refused scripts or styles', () => {
    assert.deepEqual(errors, []);
  });
});
