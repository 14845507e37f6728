// Take a payment from the browser against the real server, with Paystack and PayPal played by
// loopback servers of this test: an M-Pesa prompt watched until paid and recorded as a receipt, a
// checkout link with its QR code, a PayPal order captured and recorded, refusals beside the form,
// and the screen at desktop and phone width.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';
import { apiCall, desktop, launchBrowser, openInterface, phone, screenshot, startKodiva, watchErrors } from './harness.mjs';

// One loopback service: answer(request, body) gives [status, object]; every request is kept.
async function standIn(answer) {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      const [status, reply] = answer(req, body);
      res.writeHead(status, { 'Content-Type': 'application/json', Connection: 'close' });
      res.end(JSON.stringify(reply));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { requests, base: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

const checkoutUrl = 'https://checkout.paystack.com/0peioxfhpn';
const approveUrl = 'https://www.sandbox.paypal.com/checkoutnow?token=5O190127TN364715T';
const paystackState = { paid: false };
const paypalState = { status: 'CREATED' };

function paystackAnswer(req) {
  if (req.url === '/charge') return [200, { status: true, data: { status: 'pay_offline' } }];
  if (req.url === '/transaction/initialize') return [200, { status: true, data: { authorization_url: checkoutUrl } }];
  if (req.url.startsWith('/transaction/verify/')) {
    return [200, { status: true, data: paystackState.paid
      ? { status: 'success', amount: 1057500, currency: 'KES', gateway_response: 'Approved' }
      : { status: 'ongoing', amount: 1057500, currency: 'KES', gateway_response: '' } }];
  }
  return [404, { status: false }];
}

function paypalAnswer(req) {
  if (req.url === '/v1/oauth2/token') return [200, { access_token: 'A21-token' }];
  if (req.url === '/v2/checkout/orders') {
    return [201, { id: '5O190127TN364715T', status: 'CREATED', links: [{ rel: 'approve', href: approveUrl }] }];
  }
  if (req.url.endsWith('/capture')) {
    paypalState.status = 'COMPLETED';
    return [201, { status: 'COMPLETED' }];
  }
  return [200, { id: '5O190127TN364715T', status: paypalState.status }];
}

let kodiva;
let browser;
let page;
let errors;
let paystack;
let paypal;

const api = (route, body) => apiCall(kodiva.url, route, body);

async function submitRequest() {
  await page.click('#paymentForm button[type="submit"]');
  await page.waitForFunction(() => !document.getElementById('paymentForm').dataset.busy);
}

async function clickAndSettle(selector) {
  await page.click(selector);
  await page.waitForFunction((s) => !document.querySelector(s).dataset.busy, selector);
}

describe('taking a payment in the browser', () => {
  before(async () => {
    paystack = await standIn(paystackAnswer);
    paypal = await standIn(paypalAnswer);
    kodiva = await startKodiva({ env: {
      KESTRO_PAYSTACK_BASE: paystack.base, KESTRO_PAYPAL_SANDBOX_BASE: paypal.base, KESTRO_PAYPAL_LIVE_BASE: 'http://127.0.0.1:9',
    } });
    assert.equal((await api('/api/kestro/integrations', {
      paystackSecretKey: 'sk_test_ui_secret', paypalClientId: 'client-ui', paypalClientSecret: 'paypal-ui-secret',
      paypalMode: 'sandbox',
    })).ok, true);
    assert.deepEqual(await api('/api/unit', {
      unitCode: 'A1', monthlyRent: 10000, tenantName: 'Wanjiku Kamau', tenantPhone: '0712345678', openingBalance: 10575,
    }), { ok: true });
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop }));
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
    if (paystack) await paystack.close();
    if (paypal) await paypal.close();
  });

  test('Take a payment is a tab of Settings; choosing a unit fills its balance and phone', async () => {
    await page.click('.nav a[data-screen="settings"]');
    await page.click('#screen-settings .settings-tab[href="#settings-payments"]');
    await page.waitForSelector('#screen-settings-payments:not([hidden])');
    assert.equal(await page.getAttribute('#screen-settings-payments .settings-tab[href="#settings-payments"]', 'aria-current'), 'page');
    await page.selectOption('#pyUnit', { label: 'A1 — Wanjiku Kamau' });
    assert.equal(await page.inputValue('#pyAmount'), '10575');
    assert.equal(await page.inputValue('#pyPhone'), '254712345678');
    assert.ok(await page.isHidden('#pyUsd'));
  });

  test('a refusal shows beside the form and nothing is sent', async () => {
    await page.fill('#pyAmount', '0');
    await submitRequest();
    assert.equal(await page.textContent('#paymentForm .form-error'), 'Enter a payment amount greater than zero.');
    assert.equal(paystack.requests.length, 0);
    await page.fill('#pyAmount', '10575');
  });

  test('an M-Pesa prompt is watched until paid, then recorded once as a receipt', async () => {
    await submitRequest();
    await page.waitForSelector('#paymentWatch:not([hidden])');
    assert.match(await page.textContent('#pyMessage'), /^M-Pesa STK prompt sent to customer \(\+254712345678\)\./);
    const reference = await page.textContent('#pyReference');
    assert.match(reference, /^MERCH_\d{14}_\d{3}$/);
    const charge = JSON.parse(paystack.requests.at(-1).body);
    assert.equal(paystack.requests.at(-1).url, '/charge');
    assert.equal(charge.amount, 1057500);
    assert.equal(charge.reference, reference);
    assert.equal(charge.metadata.description, 'House / Unit A1');
    assert.ok(await page.isHidden('#pyLinkBox'));

    await clickAndSettle('#pyCheck');
    assert.equal(await page.textContent('#pyStatus'), 'ongoing');
    assert.ok(await page.isDisabled('#pyRecord'));

    paystackState.paid = true;
    await clickAndSettle('#pyCheck');
    assert.equal(await page.textContent('#pyStatus'), 'Paid');
    await clickAndSettle('#pyRecord');
    assert.match(await page.textContent('#pyWatchOk'), /^Receipt RNT-\d{4}-0001 recorded: KES 10,575\.00\.$/);
    assert.ok(await page.isDisabled('#pyRecord'));
    assert.equal(paystack.requests.at(-1).url, `/transaction/verify/${reference}`);  // confirmed again when recorded

    // The receipt is in the ledger with the reference as its code, and the balance is cleared.
    const state = await (await fetch(kodiva.url + 'api/state')).json();
    assert.equal(state.receipts[0].mpesaCode, reference);
    assert.equal(state.receipts[0].paymentMode, 'Paystack');
    await page.waitForFunction(() => document.getElementById('pyBalance').textContent.includes('Balance'));
    await screenshot(page, 'settings-payments-recorded-desktop');
  });

  test('a checkout link is shown with its QR code', async () => {
    await page.check('input[name="method"][value="checkout"]');
    assert.ok(await page.isHidden('#pyPhone'));
    await page.fill('#pyAmount', '500');
    await submitRequest();
    await page.waitForSelector('#pyLinkBox:not([hidden])');
    assert.equal(await page.textContent('#pyLink'), checkoutUrl);
    assert.equal(paystack.requests.at(-1).url, '/transaction/initialize');
    assert.equal(JSON.parse(paystack.requests.at(-1).body).amount, 50000);
    assert.ok(Number(await page.getAttribute('#pyQr', 'data-version')) >= 1);
    assert.ok((await page.getAttribute('#pyQr svg path', 'd')).length > 100);
    assert.equal(await page.textContent('#pyStatus'), 'Waiting for the customer');
  });

  test('a PayPal order is captured when approved and recorded for the shillings credited', async () => {
    await page.check('input[name="method"][value="paypal"]');
    await page.fill('#pyAmount', '10000');
    await page.fill('#pyUsd', '77.5');
    await submitRequest();
    await page.waitForSelector('#pyLinkBox:not([hidden])');
    assert.equal(await page.textContent('#pyLink'), approveUrl);
    assert.match(await page.textContent('#pyMessage'), /^PayPal checkout opened \(\$77\.50 USD\)\./);
    const order = JSON.parse(paypal.requests.find((r) => r.url === '/v2/checkout/orders').body);
    assert.equal(order.purchase_units[0].amount.value, '77.50');

    await clickAndSettle('#pyCheck');
    assert.equal(await page.textContent('#pyStatus'), 'created');
    paypalState.status = 'APPROVED';
    await clickAndSettle('#pyCheck');
    assert.equal(await page.textContent('#pyStatus'), 'Paid');
    await clickAndSettle('#pyRecord');
    assert.match(await page.textContent('#pyWatchOk'), /^Receipt RNT-\d{4}-0002 recorded: KES 10,000\.00\.$/);
    await screenshot(page, 'settings-payments-paypal-desktop');
  });

  test('the screen fits a phone without sideways scrolling', async () => {
    const phonePage = await browser.newPage({ viewport: phone });
    const phoneErrors = watchErrors(phonePage);
    await phonePage.goto(kodiva.url + '#settings-payments');
    await phonePage.waitForSelector('#screen-settings-payments:not([hidden])');
    await phonePage.waitForFunction(() => document.documentElement.dataset.pending === '0');
    const overflow = await phonePage.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the payment screen scrolls sideways by ${overflow} px on a phone`);
    await screenshot(phonePage, 'settings-payments-phone');
    await phonePage.close();
    assert.deepEqual(phoneErrors, []);
  });

  test('no page errors and no secret in the page', async () => {
    assert.deepEqual(errors.filter((e) => !/status of 422 \(Unprocessable Entity\)/.test(e)), []);
    const html = await page.content();
    for (const secret of ['sk_test_ui_secret', 'paypal-ui-secret']) assert.ok(!html.includes(secret), secret);
  });
});
