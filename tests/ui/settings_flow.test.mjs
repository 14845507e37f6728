// The Settings area from the browser against the real server: business details, customers,
// integration secrets that stay masked and stored, the notifications log (delivered through a
// fake notify-send), and About with the phone link and its QR code; screenshots at both widths.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, launchBrowser, openInterface, phone, screenshot, startKodiva, watchErrors } from './harness.mjs';
import { picture, referenceMatrix } from './qr_reference.mjs';

const settingsScreens = ['settings', 'settings-customers', 'settings-integrations', 'settings-notifications', 'settings-messages',
  'settings-devices', 'settings-about', 'settings-support'];

let kodiva;
let browser;
let page;
let errors;
let fakeBin;
let notifyLog;

// A notify-send that records each call's arguments, one per line, and a blank line after them.
function makeFakeNotifySend() {
  fakeBin = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-fake-bin-'));
  notifyLog = path.join(fakeBin, 'notify-send.log');
  const script = `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a"; done >> '${notifyLog}'\necho >> '${notifyLog}'\n`;
  fs.writeFileSync(path.join(fakeBin, 'notify-send'), script, { mode: 0o755 });
}

function dataFile(name) {
  return JSON.parse(fs.readFileSync(path.join(kodiva.appDir, 'data', name), 'utf8'));
}

async function openSettings(screen) {
  if (screen === 'settings') {
    await page.click('.nav a[data-screen="settings"]');
  } else {
    await page.click(`#screen-${await currentScreen()} .settings-tab[href="#${screen}"]`);
  }
  await page.waitForSelector(`#screen-${screen}:not([hidden])`);
}

async function currentScreen() {
  return page.$eval('section.screen:not([hidden])', (s) => s.id.replace(/^screen-/, ''));
}

// Submits a form and waits until its whole save, reply and redraw are done.
async function submit(formId) {
  await page.click(`#${formId} button[type="submit"]`);
  await page.waitForFunction((id) => !document.getElementById(id).dataset.busy, formId);
}

async function settled() {
  await page.waitForFunction(() => document.documentElement.dataset.pending === '0');
}

async function visibleText(selector) {
  await page.waitForSelector(`${selector}:not([hidden])`);
  return (await page.textContent(selector)) ?? '';
}

describe('the Settings area in the browser', () => {
  before(async () => {
    makeFakeNotifySend();
    kodiva = await startKodiva({ env: { PATH: `${fakeBin}:${process.env.PATH}` } });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop }));
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (fakeBin) fs.rmSync(fakeBin, { recursive: true, force: true });
  });

  test('Settings is one entry of the sidebar, marked on every screen of its tab strip', async () => {
    await openSettings('settings');
    const tabs = await page.$$eval('#screen-settings .settings-tab', (els) => els.map((a) => a.lastChild.textContent));
    assert.deepEqual(tabs, ['Business', 'Customers', 'Take a payment', 'Integrations', 'Notifications', 'Messages',
      'Devices', 'Backups', 'About', 'Support', 'Staff & access', 'Team sync']);
    await openSettings('settings-about');
    assert.equal(await page.getAttribute('.nav a[data-screen="settings"]', 'aria-current'), 'page');
    assert.equal(await page.getAttribute('#screen-settings-about .settings-tab[href="#settings-about"]', 'aria-current'), 'page');
    assert.equal(await page.$$eval('.nav a[aria-current="page"]', (els) => els.length), 1);
  });

  test('business details are saved trimmed and come back after a reload', async () => {
    await openSettings('settings');
    await settled();
    await page.fill('#bzName', '  Baraka Homes Ltd  ');
    await page.fill('#bzPin', 'P051234567Q');
    await page.fill('#bzPhone', '0722 000 111');
    await page.fill('#bzEmail', 'office@baraka.co.ke');
    await page.fill('#bzAddress', 'Ngong Road, Nairobi');
    await submit('businessForm');
    assert.equal(await visibleText('#businessForm .form-ok'), 'Business details & Tax PIN saved.');
    assert.equal(await page.inputValue('#bzName'), 'Baraka Homes Ltd');
    assert.deepEqual(
      { name: dataFile('kestro_business.json').businessName, pin: dataFile('kestro_business.json').kraPin },
      { name: 'Baraka Homes Ltd', pin: 'P051234567Q' });

    await page.reload();
    await page.waitForSelector('#screen-settings:not([hidden])');
    await page.waitForFunction(() => document.getElementById('bzName').value !== '');
    assert.equal(await page.inputValue('#bzName'), 'Baraka Homes Ltd');
    assert.equal(await page.inputValue('#bzAddress'), 'Ngong Road, Nairobi');
  });

  test('a customer is refused without a name, then added, edited in place and deleted', async () => {
    await openSettings('settings-customers');
    await settled();
    await page.click('#customerAdd');
    await page.click('#customerForm button[type="submit"]');
    assert.equal(await visibleText('#customerForm .form-error'), 'Enter customer name.');
    assert.ok(await page.$eval('#customerDialog', (d) => d.open), 'the refusal stays beside the form');

    await page.fill('#cuName', 'Wanjiru Kamau');
    await page.fill('#cuPhone', '0712345678');
    await page.fill('#cuPin', 'a012345678z');
    await page.fill('#cuNotes', '<b>pays by cheque</b>');
    await page.click('#customerForm button[type="submit"]');
    await page.waitForFunction(() => !document.getElementById('customerDialog').open);
    await page.waitForSelector('#customerList tbody tr');
    const row = '#customerList tbody tr';
    assert.match(await page.textContent(row), /Wanjiru Kamau/);
    assert.match(await page.textContent(row), /A012345678Z/, 'the server upper-cases the PIN');
    const stored = dataFile('kestro_customers.json');
    assert.equal(stored.length, 1);
    assert.equal(stored[0].notes, '<b>pays by cheque</b>');

    await page.click(`${row} button[aria-label="Edit Wanjiru Kamau"]`);
    assert.equal(await page.inputValue('#cuNotes'), '<b>pays by cheque</b>', 'server text comes back as text');
    await page.fill('#cuPhone', '0799 888 777');
    await page.click('#customerForm button[type="submit"]');
    await page.waitForFunction(() => !document.getElementById('customerDialog').open);
    await page.waitForFunction(() => document.querySelector('#customerList tbody tr').textContent.includes('0799 888 777'));
    assert.equal(await page.$$eval('#customerList tbody tr', (rows) => rows.length), 1, 'an edit keeps one record');
    assert.equal(dataFile('kestro_customers.json')[0].id, stored[0].id);

    await page.click(`${row} button[aria-label="Delete Wanjiru Kamau"]`);
    await page.click('#confirmOk');
    await page.waitForSelector('#customerList .empty');
    assert.deepEqual(dataFile('kestro_customers.json'), []);
  });

  test('an integration secret is shown masked and stays stored when the masked form is saved again', async () => {
    const secret = 'sk_live_4f9c2a7e1b3d5f60';
    const posted = [];
    page.on('request', (r) => { if (r.url().endsWith('/api/kestro/integrations')) posted.push(r.postDataJSON()); });
    await openSettings('settings-integrations');
    await settled();
    await page.fill('#igPaystackSecret', secret);
    assert.equal(await page.getAttribute('#igPaystackSecret', 'type'), 'password', 'a key being typed is hidden');
    await submit('integrationsForm');
    assert.equal(await visibleText('#integrationsForm .form-ok'), 'Saved Paystack, MSpace Bulk SMS & Hardware preferences.');
    assert.equal(await page.inputValue('#igPaystackSecret'), 'sk_li...5f60');
    assert.ok(await page.$eval('#igPaystackSecret', (el) => el.classList.contains('is-masked')));
    assert.equal(dataFile('kestro_integrations.json').paystackSecretKey, secret);

    await page.fill('#igPrinter', 'Front desk');
    await submit('integrationsForm');
    assert.equal(await page.inputValue('#igPaystackSecret'), 'sk_li...5f60');
    const stored = dataFile('kestro_integrations.json');
    assert.equal(stored.paystackSecretKey, secret, 'the masked field kept the stored key');
    assert.equal(stored.defaultPrinter, 'Front desk');
    assert.equal(posted.length, 2);
    assert.equal(posted[0].paystackSecretKey, secret);
    assert.ok(!('paystackSecretKey' in posted[1]), 'the mask itself is never sent back');
    assert.ok(!JSON.stringify(await (await page.request.get(kodiva.url + 'api/kestro/info')).json()).includes(secret),
      'the info document never carries the key');

    await page.check('#integrationsForm input[name="clearPaystackSecret"]');
    await submit('integrationsForm');
    assert.equal(await page.inputValue('#igPaystackSecret'), '');
    assert.equal(dataFile('kestro_integrations.json').paystackSecretKey, '');
  });

  test('the notifications log lists alerts newest first, and each reached notify-send', async () => {
    for (const [title, body] of [['Backup Saved', 'Nightly backup written.'], ['Rent day', 'Ten units owe rent today.']]) {
      const reply = await page.request.post(kodiva.url + 'api/kestro/notify', { data: { title, body, kind: 'info' } });
      assert.equal((await reply.json()).ok, true);
    }
    await openSettings('settings-notifications');
    await page.waitForSelector('#notifyList tbody tr');
    const titles = () => page.$$eval('#notifyList tbody tr strong', (els) => els.map((e) => e.textContent));
    assert.deepEqual(await titles(), ['Rent day', 'Backup Saved']);

    await page.click('#notifyTest');
    assert.match(await visibleText('#notifyOk'), /^Notification logged/);
    await page.waitForFunction(() => document.querySelectorAll('#notifyList tbody tr').length === 3);
    assert.equal((await titles())[0], 'Kodiva — Rent, Water & KRA 7.5% MRI');

    const calls = fs.readFileSync(notifyLog, 'utf8').split('\n\n').filter(Boolean).map((c) => c.split('\n'));
    assert.equal(calls.length, 3);
    assert.ok(calls[1].includes('Rent day') && calls[1].includes('Ten units owe rent today.'),
      'title and body reach notify-send as whole arguments');
  });

  test('About shows the version, the machine id, and the phone link with a QR code of it', async () => {
    const info = await (await page.request.get(kodiva.url + 'api/kestro/info')).json();
    await openSettings('settings-about');
    await page.waitForSelector('#aboutQr svg path');
    assert.equal(await page.textContent('#aboutVersion'), info.version);
    assert.equal(await page.textContent('#aboutMachine'), info.machineId);
    assert.match(info.lanPhoneURL, /^http:\/\/[\d.]+:\d+\/$/);
    assert.equal(await page.textContent('#aboutLan'), info.lanPhoneURL);
    assert.equal(await page.getAttribute('#aboutLan', 'href'), info.lanPhoneURL);

    // Read the drawn modules back from the SVG and compare them with the reference encoder's.
    const drawn = await page.$eval('#aboutQr svg', (svg) => ({
      side: Number(svg.getAttribute('viewBox').split(' ')[2]),
      d: svg.querySelector('path').getAttribute('d'),
    }));
    const size = drawn.side - 8;
    const rows = Array.from({ length: size }, () => new Array(size).fill(false));
    for (const [, c, r] of drawn.d.matchAll(/M(\d+) (\d+)h1v1h-1z/g)) rows[Number(r) - 4][Number(c) - 4] = true;
    assert.equal(picture(rows), picture(referenceMatrix(info.lanPhoneURL).rows));
  });

  test('Check for updates answers at once and names the suite server it asks', async () => {
    await openSettings('settings-about');
    assert.notEqual((await page.textContent('#aboutUpdate')).trim(), '', 'the update status is shown');
    await page.click('#updateCheck');
    assert.match(await visibleText('#updateOk'), /^Checking \S+ for latest updates in background\.\.\.$/);
  });

  test('every Settings screen at desktop and phone width, without sideways scrolling on the phone', async () => {
    for (const screen of settingsScreens) {
      await page.goto(kodiva.url + '#' + screen);
      await page.waitForSelector(`#screen-${screen}:not([hidden])`);
      await settled();
      await screenshot(page, `${screen}-desktop`);
    }
    const phonePage = await browser.newPage({ viewport: phone });
    const phoneErrors = watchErrors(phonePage);
    for (const screen of settingsScreens) {
      await phonePage.goto(kodiva.url + '#' + screen);
      await phonePage.waitForSelector(`#screen-${screen}:not([hidden])`);
      await phonePage.waitForFunction(() => document.documentElement.dataset.pending === '0');
      const overflow = await phonePage.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${screen} scrolls sideways by ${overflow} px on a phone`);
      await screenshot(phonePage, `${screen}-phone`);
    }
    await phonePage.close();
    assert.deepEqual(phoneErrors, []);
  });

  // The suite refuses with 422 by design (the customer without a name), and Chromium logs every
  // 4xx answer to a fetch; anything else is a fault.
  test('no page errors and no refused scripts or styles', () => {
    assert.deepEqual(errors.filter((e) => !/status of 422 \(Unprocessable Entity\)/.test(e)), []);
  });
});
