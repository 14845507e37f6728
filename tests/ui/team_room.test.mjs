// The team room page on a phone (390 px) against a real kestro-suite-server and a real Kodiva:
// the office pushes, a team member opens the room with its password, sees the figures, queues
// a payment and a meter reading that wait for the office computer, and sees them applied
// after the next sync, when the ledger holds the receipt and the bill.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, phone, screenshot, startKodiva, startSuiteServer, watchErrors } from './harness.mjs';

let suite;
let kodiva;
let browser;

async function kodivaCall(pathname, body) {
  const response = await fetch(kodiva.url + pathname.replace(/^\//, ''), body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return { status: response.status, json: await response.json() };
}

describe('the team room page on a phone', () => {
  before(async () => {
    suite = await startSuiteServer();
    kodiva = await startKodiva({ env: { KESTRO_API_BASE: suite.url } });
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (suite) await suite.stop();
  });

  test('entries queued on the phone wait for the office computer and are applied by its next sync', async () => {
    assert.deepEqual((await kodivaCall('/api/unit', { unitCode: 'M3', monthlyRent: 9000, tenantName: 'Baraka <b>Mwangi</b>',
      tenantPhone: '0733000111', openingMeter: 20, openingBalance: 9000 })).json, { ok: true });
    const first = await kodivaCall('/api/kestro/sync/cloud-now', { syncRoomCode: 'estate-9', syncPasskey: 'gate-key-9' });
    assert.equal(first.status, 200, JSON.stringify(first.json));

    const context = await browser.newContext({ viewport: phone, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    const errors = watchErrors(page);
    await page.goto(`${suite.url}/rooms/ESTATE-9`);
    await page.fill('#passkey', 'wrong-key');
    await page.click('#unlock button');
    assert.equal(await (await page.waitForSelector('#unlock .error:not([hidden])')).textContent(),
      'Wrong team room code or password.');
    await page.fill('#passkey', 'gate-key-9');
    await page.click('#unlock button');
    await page.waitForSelector('#room:not([hidden])');
    assert.match(await page.textContent('#units'), /M3 · Baraka <b>Mwangi<\/b>/, 'server text is shown as text');
    assert.match(await page.textContent('#figures'), /Occupied units\s*1 of 1/);

    await page.selectOption('#payUnit', { label: 'M3' });
    await page.fill('#payCode', 'sfk4l2m9pq');
    await page.fill('#payAmount', '4500');
    await page.click('#payment button[type="submit"]');
    await page.waitForSelector('#queue li');
    await page.click('.tabs button[data-form="meter"]');
    await page.selectOption('#meterUnit', { label: 'M3' });
    await page.fill('#meterMonth', '2026-12');
    await page.fill('#meterReading', '27');
    await page.click('#meter button[type="submit"]');
    await page.waitForFunction(() => document.querySelectorAll('#queue li').length === 2);
    const waiting = await page.$$eval('#queue .status', (els) => els.map((e) => e.textContent));
    assert.deepEqual(waiting, ['Waiting for the office computer', 'Waiting for the office computer']);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `no sideways scrolling at phone width (${overflow}px too wide)`);
    await screenshot(page, 'team-room-phone-waiting');

    const second = await kodivaCall('/api/kestro/sync/cloud-now', {});
    assert.equal(second.status, 200, JSON.stringify(second.json));
    assert.equal(second.json.appliedMobileActions, 2);
    const state = (await kodivaCall('/api/state')).json;
    assert.equal(state.receipts.length, 1);
    assert.equal(state.receipts[0].mpesaCode, 'SFK4L2M9PQ');
    assert.equal(state.bills.length, 1);

    await page.reload();
    await page.waitForSelector('#room:not([hidden])');  // the password is remembered for this tab
    await page.waitForFunction(() => [...document.querySelectorAll('#queue .status')].every((e) => e.textContent === 'Applied'));
    assert.match(await page.textContent('#receipts'), /M3/);
    await screenshot(page, 'team-room-phone-applied');
    // The one refusal the browser logs is the wrong password's.
    assert.deepEqual(errors, ['console: Failed to load resource: the server responded with a status of 403 (Forbidden)']);
    await context.close();
  });
});
