// A web page on another site, open in the landlord's browser, must not change the books:
// an <img> pointing at a ledger route sends no Origin, but the browser names its site.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { launchBrowser, startKodiva } from './harness.mjs';

let kodiva;
let browser;
let foreign;

// A request as a command-line client makes it: no Origin, no Sec-Fetch-Site.
function call(path, body) {
  const url = new URL(path, kodiva.url);
  const data = body === undefined ? '' : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method: 'POST', headers: { 'Content-Length': Buffer.byteLength(data) } }, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve(JSON.parse(text)));
    });
    request.on('error', reject);
    request.end(data);
  });
}

async function outboxStatuses() {
  const state = await call('/api/state');
  return state.sms.map((message) => message.status);
}

before(async () => {
  kodiva = await startKodiva();
  browser = await launchBrowser();
  foreign = http.createServer((request, response) => {
    const target = new URL('api/dispatch-sms', kodiva.url).href;
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(`<!DOCTYPE html><title>Prize</title>
<img id="probe" src="${target}" onload="document.title='loaded'" onerror="document.title='answered'">`);
  });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  await browser?.close();
  foreign?.close();
  await kodiva?.stop();
});

test('an image on another site cannot mark the SMS outbox as sent', async () => {
  assert.deepEqual(await call('/api/unit', { unitCode: 'B2', monthlyRent: 7000, tenantName: 'Otieno', tenantPhone: '0712345678' }), { ok: true });
  const state = await call('/api/state');
  const unitID = state.units[0].id;
  const paid = await call('/api/receipt', { unitID, rentKES: 7000, paymentMode: 'Cash' });
  assert.equal(paid.ok, true);
  const queued = await outboxStatuses();
  assert.ok(queued.length > 0 && queued.every((status) => status === 'QUEUED'), JSON.stringify(queued));

  const page = await browser.newPage();
  const replies = [];
  page.on('requestfinished', async (request) => {
    if (request.url().includes('/api/dispatch-sms')) replies.push((await request.response())?.status());
  });
  page.on('requestfailed', (request) => {
    if (request.url().includes('/api/dispatch-sms')) replies.push(request.failure()?.errorText);
  });
  await page.goto(`http://127.0.0.1:${foreign.address().port}/`);
  await page.waitForFunction(() => document.title === 'answered' || document.title === 'loaded');
  await page.close();

  // The browser sent it and had its answer (it then hides a JSON answer from an image).
  assert.equal(replies.length, 1, JSON.stringify(replies));
  assert.deepEqual(await outboxStatuses(), queued);
});
