// Messages, Devices and "Send now" on the SMS outbox from the browser against the real server,
// with a loopback stand-in for the Mspace gateway and fake lpstat and lp on PATH.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, launchBrowser, openInterface, pageHelpers, phone, screenshot, startKodiva } from './harness.mjs';

const refusedPhone = '254700000002';

let kodiva;
let browser;
let page;
let errors;
let ui;
let fakeBin;
let gateway;
const gatewayBodies = [];

// The Mspace stand-in: accepts every message but those to one tenant, which it refuses.
function startGateway() {
  return new Promise((resolve) => {
    gateway = http.createServer((req, res) => {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        gatewayBodies.push(body);
        const refused = body.includes(refusedPhone);
        res.writeHead(refused ? 500 : 200, { 'Content-Type': 'application/json' });
        res.end(refused ? '{}' : '{"message":[{"status":111}]}');
      });
    });
    gateway.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${gateway.address().port}/send`));
  });
}

function makeFakePrinters() {
  fakeBin = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-fake-bin-'));
  fs.writeFileSync(path.join(fakeBin, 'lpstat'), '#!/bin/sh\nprintf \'%s\\n\' "system default destination: Thermal80" '
    + '"printer Thermal80 is idle.  enabled since today" "device for Thermal80: usb://EPSON/TM-T20"\n', { mode: 0o755 });
  fs.writeFileSync(path.join(fakeBin, 'lp'), `#!/bin/sh\nfor a in "$@"; do last="$a"; done\n`
    + `printf '%s\\n' "$@" > '${fakeBin}/lp.args'\ncp "$last" '${fakeBin}/lp.job'\n`, { mode: 0o755 });
}

async function call(route, body) {
  const response = await fetch(kodiva.url + route.replace(/^\//, ''), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body ?? {}),
  });
  return response.json();
}

async function openSettingsTab(screen) {
  await page.click('.nav a[data-screen="settings"]');
  await page.waitForSelector('#screen-settings:not([hidden])');
  await page.click(`#screen-settings .settings-tab[href="#${screen}"]`);
  await page.waitForSelector(`#screen-${screen}:not([hidden])`);
}

async function visibleText(selector) {
  await page.waitForSelector(`${selector}:not([hidden])`);
  return (await page.textContent(selector)) ?? '';
}

describe('messaging and devices in the browser', () => {
  before(async () => {
    makeFakePrinters();
    const mspaceUrl = await startGateway();
    kodiva = await startKodiva({ env: { PATH: `${fakeBin}:${process.env.PATH}`, KESTRO_MSPACE_URL: mspaceUrl } });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop }));
    ui = pageHelpers(page);
    assert.deepEqual(await call('/api/kestro/integrations', { mspaceApiKey: 'ms-key', mspaceUsername: 'owner', mspaceSenderId: 'PLOT' }).then((r) => r.ok), true);
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (gateway) gateway.close();
    if (fakeBin) fs.rmSync(fakeBin, { recursive: true, force: true });
  });

  test('Send now delivers the queued messages once and keeps a refused one queued with the reason', async () => {
    for (const [unitCode, tenantPhone] of [['A1', '0700000001'], ['A2', '0700000002']]) {
      assert.deepEqual(await call('/api/unit', { unitCode, monthlyRent: 7000, tenantName: `Tenant ${unitCode}`, tenantPhone }), { ok: true });
    }
    const state = await (await fetch(kodiva.url + 'api/state')).json();
    for (const unit of state.units) {
      assert.equal((await call('/api/receipt', { unitID: unit.id, rentKES: 7000, paymentMode: 'Cash' })).ok, true);
    }
    await page.reload();
    await page.waitForSelector('body.is-ready');
    await ui.go('sms');
    await ui.settled();
    await page.click('#smsSendNow');
    assert.equal(await visibleText('#smsOk'), 'Sent 1 of 2 queued SMS.');
    const lines = await page.$$eval('#smsSendResults li', (items) => items.map((li) => li.textContent));
    assert.equal(lines.length, 2);
    assert.match(lines.find((l) => l.includes('A2')), /Still queued.*Could not send via MSpace \(error 500\)/);
    assert.match(lines.find((l) => l.includes('A1')), /Sent/);
    await ui.settled();
    assert.equal(await page.textContent('#smsQueued'), '1');
    await screenshot(page, 'sms-outbox-send-now');

    await page.click('#smsSendNow');
    assert.equal(await visibleText('#smsOk'), 'Sent 0 of 1 queued SMS.');
    assert.equal(gatewayBodies.filter((b) => b.includes('254700000001')).length, 1);
    assert.equal(gatewayBodies.filter((b) => b.includes(refusedPhone)).length, 2);
  });

  test('Messages sends one SMS through the saved gateway, logs it, and shows a refusal beside the form', async () => {
    await openSettingsTab('settings-messages');
    await page.fill('#msgRecipient', '254711111111');
    await page.fill('#msgText', 'Water will be off on Friday.');
    await page.click('#messageForm button[type="submit"]');
    assert.match(await visibleText('#messageForm .form-ok'), /MSpace Bulk SMS v2 dispatched: 1\/1/);
    await page.waitForFunction(() => document.querySelectorAll('#smsLogList tbody tr').length >= 4);
    assert.match(await page.textContent('#smsLogList tbody tr'), /1\/1 message\(s\) accepted by MSpace v2/);

    await page.selectOption('#msgChannel', 'email');
    assert.equal(await page.isVisible('#msgSubject'), true);
    await page.click('#messageForm button[type="submit"]');
    assert.equal(await visibleText('#messageForm .form-error'), 'Save your Email provider settings first.');
    // The browser reports the refusal's 422 as a failed load; that one was asked for.
    assert.equal(errors.length, 1);
    assert.match(errors[0], /422/);
    errors.length = 0;
    await screenshot(page, 'settings-messages');
  });

  test('Devices scans the printers, prints a test page and opens the drawer through lp', async () => {
    await openSettingsTab('settings-devices');
    await page.click('#devScan');
    assert.equal(await visibleText('#devOk'), 'Scan finished: 1 printer found.');
    assert.match(await page.textContent('#devPrinters'), /Thermal80.*System default.*usb:\/\/EPSON\/TM-T20.*Ready/);
    await page.click('#devPrinters button');
    assert.equal(await visibleText('#devOk'), 'Sent print job cleanly to Thermal80.');
    assert.match(fs.readFileSync(path.join(fakeBin, 'lp.job'), 'utf8'), /Printer {5}: Thermal80\r\n/);
    await page.click('#devDrawer');
    assert.equal(await visibleText('#devOk'), 'Sent print job cleanly to System Default Printer.');
    assert.deepEqual(fs.readFileSync(path.join(fakeBin, 'lp.job')), Buffer.from([0x1b, 0x70, 0x00, 0x19, 0xfa, 0x00]));
    await screenshot(page, 'settings-devices');
    await page.setViewportSize(phone);
    await screenshot(page, 'settings-devices-phone');
    await page.setViewportSize(desktop);
    assert.deepEqual(errors, []);
  });
});
