// Remote Cloud on the Backups screen, against the real suite server: turn it on with an e-mail,
// back up now and see the copy in the cloud list, restore it after a change, a wrong password
// finding nothing, delete it, and the list refused once the suite server is gone.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { apiCall, launchBrowser, openInterface, pageHelpers, phone, screenshot, startKodiva, startSuiteServer } from './harness.mjs';

let suite;
let kodiva;
let browser;
let page;
let errors;
let fakeBin;

const api = (route, body) => apiCall(kodiva.url, route, body);

const settled = () => pageHelpers(page).settled();

async function unitCodes() {
  const state = await api('/api/state');
  return state.units.map((u) => u.unitCode).sort();
}

async function cloudRows() {
  await settled();
  return page.$$eval('#vaultList tbody tr', (trs) => trs.map((tr) => tr.textContent));
}

async function confirm() {
  await page.waitForSelector('#confirmDialog[open]');
  await page.click('#confirmOk');
  await page.waitForFunction(() => !document.getElementById('confirmDialog').open);
}

describe('Remote Cloud on the Backups screen', () => {
  before(async () => {
    fakeBin = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-fake-bin-'));
    fs.writeFileSync(path.join(fakeBin, 'notify-send'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
    suite = await startSuiteServer();
    kodiva = await startKodiva({ env: { KESTRO_VAULT_BASE: suite.url, PATH: `${fakeBin}:${process.env.PATH}`, HOME: fakeBin } });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url + '#settings-backups'));
    for (const code of ['A1', 'B2']) {
      const reply = await api('/api/unit', { unitCode: code, monthlyRent: 9000, tenantName: `Tenant ${code}`, tenantPhone: '0712345678' });
      assert.equal(reply.ok, true);
    }
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (suite) await suite.stop();
    if (fakeBin) fs.rmSync(fakeBin, { recursive: true, force: true });
  });

  test('with Remote Cloud on, back up now uploads and the copy is listed', async () => {
    await page.waitForSelector('#screen-settings-backups:not([hidden])');
    await settled();
    assert.equal((await page.textContent('#vaultLast')).trim(), 'Off');
    await page.fill('#bkPassword', 'mango-42');
    await page.check('#backupForm input[name="remoteCloudEnabled"]');
    await page.fill('#bkCloudEmail', 'Wanjiku@Example.com');
    await page.click('#backupForm button[type="submit"]');
    await page.waitForSelector('#backupForm .form-ok:not([hidden])');
    assert.equal((await api('/api/kestro/backup/status')).config.cloudEmail, 'wanjiku@example.com');

    await page.click('#backupNow');
    await page.waitForSelector('#backupOk:not([hidden])');
    assert.match(await page.textContent('#backupOk'), /Backup saved safely to Device & Remote Cloud \(kodiva_\d{8}_\d{6}\.kstbkp\)\./);
    await page.waitForFunction(() => document.querySelectorAll('#vaultList tbody tr').length === 1);
    const rows = await cloudRows();
    assert.match(rows[0], /kodiva_\d{8}_\d{6}\.kstbkp/);
    assert.match(await page.textContent('#vaultLast'), /^Last upload \d{4}-\d\d-\d\d/);
    await screenshot(page, 'backups-cloud-desktop');
  });

  test('restoring the cloud copy after a change brings the ledger back', async () => {
    const before = await unitCodes();
    assert.equal((await api('/api/unit', { unitCode: 'C3', monthlyRent: 7000, tenantName: 'Tenant C3', tenantPhone: '0712345679' })).ok, true);
    await page.click('#vaultList tbody tr:first-child button:has-text("Restore")');
    assert.match(await page.textContent('#h-confirm'), /from Remote Cloud\?/);
    await confirm();
    await page.waitForSelector('#backupOk:not([hidden])');
    assert.match(await page.textContent('#backupOk'), /restored safely!/);
    assert.deepEqual(await unitCodes(), before);
  });

  test('another password finds no cloud copies', async () => {
    await page.fill('#bkRestorePassword', 'not-the-password');
    await page.click('#vaultShow');
    await page.waitForFunction(() => document.querySelectorAll('#vaultList tbody tr').length === 0);
    assert.match(await page.textContent('#vaultList'), /No Remote Cloud backups for this e-mail and backup password yet/);
    await page.fill('#bkRestorePassword', '');
    await page.click('#vaultShow');
    await page.waitForFunction(() => document.querySelectorAll('#vaultList tbody tr').length === 1);
  });

  test('deleting the cloud copy empties the list', async () => {
    await page.click('#vaultList tbody tr:first-child button:has-text("Delete")');
    await confirm();
    await page.waitForSelector('#vaultOk:not([hidden])');
    assert.match(await page.textContent('#vaultOk'), /deleted/);
    assert.equal((await cloudRows()).length, 0);
    const listed = await api('/api/kestro/backup/cloud/status', {});
    assert.deepEqual(listed.backups, []);
  });

  test('the screen at phone width', async () => {
    const phonePage = await openInterface(browser, kodiva.url + '#settings-backups', { viewport: phone });
    await phonePage.page.waitForSelector('#screen-settings-backups:not([hidden])');
    await phonePage.page.waitForFunction(() => document.documentElement.dataset.pending === '0');
    await phonePage.page.locator('#backupVault').scrollIntoViewIfNeeded();
    const overflow = await phonePage.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow}px wider than the phone`);
    await screenshot(phonePage.page, 'backups-cloud-phone');
    assert.deepEqual(phonePage.errors, []);
    await phonePage.page.context().close();
  });

  test('with the suite server gone the list says so beside it', async () => {
    await suite.stop();
    suite = null;
    await page.click('#vaultShow');
    await page.waitForSelector('#vaultError:not([hidden])');
    assert.match(await page.textContent('#vaultError'), /Could not connect to Remote Cloud right now\. Check your internet connection\./);
  });

  test('no page errors besides the refusal the test asked for', () => {
    assert.deepEqual(errors.filter((e) => !/responded with a status of 503/.test(e)), []);
  });
});
