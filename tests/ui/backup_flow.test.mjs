// The Backups screen from the browser against the real server: set a password and a second
// folder (chosen through a fake zenity), back up now with a downloaded copy, see it listed in
// both folders, change the ledger, restore the backup and see the ledger come back;
// screenshots at both widths.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { apiCall, desktop, launchBrowser, openInterface, pageHelpers, phone, screenshot, startKodiva } from './harness.mjs';

let kodiva;
let browser;
let page;
let errors;
let fakeBin;
let driveFolder;

// zenity answers the folder dialog with the "drive" folder; notify-send does nothing.
function makeFakeTools() {
  fakeBin = fs.mkdtempSync(path.join(os.tmpdir(), 'kodiva-fake-bin-'));
  driveFolder = path.join(fakeBin, 'Google Drive', 'Kestro Backups');
  fs.mkdirSync(driveFolder, { recursive: true });
  fs.writeFileSync(path.join(fakeBin, 'zenity'), `#!/bin/sh\necho '${driveFolder}'\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(fakeBin, 'notify-send'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
}

const api = (route, body) => apiCall(kodiva.url, route, body);

const settled = () => pageHelpers(page).settled();

async function openBackups() {
  await page.goto(kodiva.url + '#settings-backups');
  await page.waitForSelector('#screen-settings-backups:not([hidden])');
  await settled();
}

async function unitCodes() {
  const state = await api('/api/state');
  return state.units.map((u) => u.unitCode).sort();
}

describe('the Backups screen in the browser', () => {
  before(async () => {
    makeFakeTools();
    kodiva = await startKodiva({ env: { PATH: `${fakeBin}:${process.env.PATH}`, HOME: fakeBin } });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url));
    for (const code of ['A1', 'B2']) {
      const reply = await api('/api/unit', { unitCode: code, monthlyRent: 9000, tenantName: `Tenant ${code}`, tenantPhone: '0712345678' });
      assert.equal(reply.ok, true);
    }
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (fakeBin) fs.rmSync(fakeBin, { recursive: true, force: true });
  });

  test('Backups is a tab of Settings and a fresh installation has never backed up', async () => {
    await openBackups();
    const tabs = await page.$$eval('#screen-settings-backups .settings-tab', (els) => els.map((a) => a.lastChild.textContent));
    assert.ok(tabs.includes('Backups'));
    assert.equal(await page.getAttribute('#screen-settings-backups .settings-tab[href="#settings-backups"]', 'aria-current'), 'page');
    assert.equal((await page.textContent('#backupStatus')).trim(), 'Never backed up');
    assert.match(await page.textContent('#backupList'), /No backups yet/);
  });

  test('a schedule without a password is refused beside the form', async () => {
    await page.check('#backupForm input[name="enabled"]');
    await page.click('#backupForm button[type="submit"]');
    await page.waitForSelector('#backupForm .form-error:not([hidden])');
    assert.match(await page.textContent('#backupForm .form-error'), /Set a backup password/);
    await page.uncheck('#backupForm input[name="enabled"]');
  });

  test('password, picked folder and detected drive are saved; the password stays masked', async () => {
    const drives = await page.$$eval('#bkDrives button', (els) => els.map((b) => b.lastChild.textContent.trim()));
    assert.deepEqual(drives, ['Use Google Drive']);
    await page.click('#bkPickNetwork');
    await page.waitForFunction((want) => document.getElementById('bkNetwork').value === want, driveFolder);
    await page.fill('#bkPassword', 'mango-tree-42');
    assert.equal(await page.getAttribute('#bkPassword', 'type'), 'password');
    await page.click('#bkShowPassword');
    assert.equal(await page.getAttribute('#bkPassword', 'type'), 'text');
    await page.click('#backupForm button[type="submit"]');
    await page.waitForSelector('#backupForm .form-ok:not([hidden])');
    assert.match(await page.textContent('#bkPasswordNote'), /Saved \(mango\.\.\.e-42\)/);
    assert.equal(await page.inputValue('#bkPassword'), '');
    const status = await api('/api/kestro/backup/status');
    assert.equal(status.config.networkFolder, driveFolder);
    assert.equal(JSON.stringify(status).includes('mango-tree-42'), false);
  });

  test('back up now saves to both folders, lists them and downloads a copy', async () => {
    await page.check('#backupDownload');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#backupNow')]);
    await page.waitForSelector('#backupOk:not([hidden])');
    assert.match(await page.textContent('#backupOk'), /Backup saved safely to Device & Your Drive folder \(kodiva_\d{8}_\d{6}\.kstbkp\)\./);
    assert.match(download.suggestedFilename(), /^kodiva_\d{8}_\d{6}\.kstbkp$/);
    const saved = fs.readFileSync(await download.path(), 'utf8');
    assert.ok(saved.startsWith('KSTBKP1|'));
    await settled();
    const rows = await page.$$eval('#backupList tbody tr', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(rows.length, 2);
    assert.ok(rows[0].includes('On This Device') && rows[1].includes('Your Drive / Shared Folder'));
    assert.equal((await page.textContent('#backupStatus')).trim(), 'Saved');
    assert.equal(fs.readdirSync(driveFolder).length, 1);
    await screenshot(page, 'backups-desktop');
  });

  test('restoring a listed backup after a change brings the ledger back', async () => {
    const before = await unitCodes();
    const added = await api('/api/unit', { unitCode: 'C3', monthlyRent: 7000, tenantName: 'Tenant C3', tenantPhone: '0712345679' });
    assert.equal(added.ok, true);
    assert.deepEqual(await unitCodes(), [...before, 'C3'].sort());

    await page.click('#backupList tbody tr:first-child button:has-text("Restore")');
    await page.waitForSelector('#confirmDialog[open]');
    assert.match(await page.textContent('#confirmText'), /replaced by the ones in this backup.*safety copy/);
    await page.click('#confirmOk');
    await page.waitForFunction(() => !document.getElementById('confirmDialog').open);
    await page.waitForSelector('#backupOk:not([hidden])');
    assert.match(await page.textContent('#backupOk'), /restored safely!/);
    assert.deepEqual(await unitCodes(), before);
    assert.ok(fs.existsSync(path.join(kodiva.appDir, 'data', 'kodiva.sqlite3.pre_restore.bak')));
    await page.click('.nav a[data-screen="units"]');
    await page.waitForSelector('#screen-units:not([hidden])');
    await settled();
    const unitsText = await page.textContent('#screen-units');
    assert.ok(unitsText.includes('B2') && !unitsText.includes('C3'));
  });

  test('a chosen file with a wrong password is refused inside the confirmation', async () => {
    await openBackups();
    const file = path.join(driveFolder, fs.readdirSync(driveFolder)[0]);
    await page.setInputFiles('#bkFile', file);
    await page.fill('#bkRestorePassword', 'wrong-pass');
    await page.click('#bkRestoreFile');
    await page.waitForSelector('#confirmDialog[open]');
    await page.click('#confirmOk');
    await page.waitForSelector('#confirmForm .form-error:not([hidden])');
    assert.match(await page.textContent('#confirmForm .form-error'), /Incorrect backup password or damaged backup file\./);
    await page.click('#confirmForm [data-close]');
  });

  test('the screen at phone width', async () => {
    const phonePage = await openInterface(browser, kodiva.url + '#settings-backups', { viewport: phone });
    await phonePage.page.waitForSelector('#screen-settings-backups:not([hidden])');
    await phonePage.page.waitForFunction(() => document.documentElement.dataset.pending === '0');
    const overflow = await phonePage.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow}px wider than the phone`);
    await screenshot(phonePage.page, 'backups-phone');
    assert.deepEqual(phonePage.errors, []);
    await phonePage.page.context().close();
  });

  test('no page errors besides the refusals the tests asked for', () => {
    assert.deepEqual(errors.filter((e) => !/responded with a status of (422|403)/.test(e)), []);
  });
});
