// The Team sync screen from the browser against the real server and a stand-in team room:
// the room settings are saved, "Sync now" pushes the property, applies the phones' entries and
// lists what became of each; screenshots at both widths.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { apiCall, desktop, launchBrowser, openInterface, phone, screenshot, startKodiva } from './harness.mjs';

// The team room as the suite server keeps it: queued entries handed out and consumed by a push.
function startTeamRoom() {
  const room = { queue: [], pushes: [] };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      if (req.url !== '/api/suite/kodiva/cloud-sync/push') {  // the update check and the like
        res.writeHead(404, { 'Content-Type': 'application/json' });
        res.end('{"ok":false}');
        return;
      }
      const push = JSON.parse(body);
      room.pushes.push({ path: req.url, body: push });
      const reply = { ok: true, queued_actions: room.queue };
      if (push.consume_queue === true) room.queue = [];
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(reply));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    room.url = `http://127.0.0.1:${server.address().port}`;
    room.close = () => new Promise((done) => server.close(done));
    resolve(room);
  }));
}

let room;
let kodiva;
let browser;
let page;
let errors;

const api = (route, body) => apiCall(kodiva.url, route, body);

function integrations() {
  return JSON.parse(fs.readFileSync(path.join(kodiva.appDir, 'data', 'kestro_integrations.json'), 'utf8'));
}

async function openTeamSync() {
  await page.click('.nav a[data-screen="settings"]');
  await page.click('#screen-settings .settings-tab[href="#settings-team-sync"]');
  await page.waitForSelector('#screen-settings-team-sync:not([hidden])');
  await page.waitForFunction(() => document.documentElement.dataset.pending === '0');
}

describe('the Team sync screen in the browser', () => {
  before(async () => {
    room = await startTeamRoom();
    kodiva = await startKodiva({ env: { KESTRO_API_BASE: room.url } });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop }));
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (room) await room.close();
  });

  test('the room settings are saved with the replay role, and the password is never shown back', async () => {
    await openTeamSync();
    assert.equal(await page.inputValue('#tsRole'), 'cashier', 'the cashier preset until the owner chooses');
    await page.fill('#tsRoom', ' field-team ');
    await page.fill('#tsPasskey', 'mango-42');
    await page.check('#teamSyncForm input[name="cloudSyncEnabled"]');
    await page.selectOption('#tsRole', 'manager');
    await page.click('#teamSyncForm button[type="submit"]');
    await page.waitForSelector('#teamSyncForm .form-ok:not([hidden])');
    const stored = integrations();
    assert.deepEqual([stored.syncRoomCode, stored.syncPasskey, stored.cloudSyncEnabled, stored.syncReplayRoleId],
      ['FIELD-TEAM', 'mango-42', true, 'manager']);
    assert.equal(await page.inputValue('#tsRoom'), 'FIELD-TEAM');
    assert.equal(await page.inputValue('#tsPasskey'), '');
    assert.match(await page.getAttribute('#tsPasskey', 'placeholder'), /^Saved/);
  });

  test('Sync now applies the phones\' entries and lists each one with its outcome', async () => {
    assert.deepEqual(await api('/api/unit', { unitCode: 'K7', monthlyRent: 15000, tenantName: 'Achieng Otieno',
      tenantPhone: '0722000111', openingMeter: 40 }), { ok: true });
    const state = await (await fetch(kodiva.url + 'api/state')).json();
    const unitID = state.units.find((u) => u.unitCode === 'K7').id;
    room.pushes.length = 0;
    room.queue.push(
      { id: 'p1', path: '/api/receipt', body: { unitID, paymentMode: 'M-Pesa', mpesaCode: 'RKT7H2L9QX', rentKES: 15000 } },
      { id: 'p2', path: '/api/receipt', body: { unitID, paymentMode: 'M-Pesa', mpesaCode: 'RKT7H2L9QX', rentKES: 15000 } },
      { id: 'x1', path: '/api/kestro/integrations', body: { syncReplayRoleId: 'admin' } },
    );
    await openTeamSync();
    await page.click('#teamSyncNow');
    const ok = await page.waitForSelector('#teamSyncOk:not([hidden])');
    assert.equal(await ok.textContent(), 'Cloud Sync completed (2 mobile action(s) merged). 1 refused: see below.');

    const rows = await page.$$eval('#teamSyncResults tbody tr', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(rows.length, 3);
    assert.match(rows[0], /Payment.*Applied/);
    assert.match(rows[1], /Payment.*Refused/);
    const refusal = room.pushes.at(-1).body.action_results[1].error;
    assert.ok(refusal && rows[1].includes(refusal), 'the ledger\'s own sentence is shown beside the refused entry');
    assert.match(rows[2], /Skipped/);
    assert.equal(integrations().syncReplayRoleId, 'manager', 'a suite path from the room is never replayed');
    assert.equal(room.pushes.length, 2);
    assert.equal(room.pushes[1].body.state.receipts.length, 1);
    assert.match(await page.textContent('#teamSyncLast'), /^Last synced \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.$/);
    await screenshot(page, 'team-sync-desktop');

    const phonePage = await openInterface(browser, kodiva.url, { viewport: phone });
    await phonePage.page.goto(kodiva.url + '#settings-team-sync');
    await phonePage.page.waitForSelector('#screen-settings-team-sync:not([hidden])');
    room.queue.push({ id: 'e1', path: '/api/zidi-expense', body: { amountKES: 1200, payee: 'Plumber', houseCode: 'K7' } });
    await phonePage.page.click('#teamSyncNow');
    await phonePage.page.waitForSelector('#teamSyncEntries:not([hidden])');
    assert.match(await phonePage.page.textContent('#teamSyncResults tbody tr'), /Expense.*Applied/);
    const overflow = await phonePage.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no sideways scrolling at phone width (${overflow}px too wide)`);
    await screenshot(phonePage.page, 'team-sync-phone');
    assert.deepEqual(phonePage.errors, []);
    await phonePage.page.context().close();
    assert.deepEqual(errors, []);
  });
});
