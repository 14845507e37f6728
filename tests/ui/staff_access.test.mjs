// Staff access from the browser against the real server: the owner sets a PIN and adds a
// cashier and an accountant, switches access control on and locks; the cashier signs in with
// the keypad and sees only the front-desk screens and buttons; the accountant is refused a write
// with the server's own sentence; the workstation locks itself after the set minutes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { desktop, launchBrowser, phone, screenshot, startKodiva, watchErrors } from './harness.mjs';

let kodiva;
let browser;

async function open(viewport) {
  const context = await browser.newContext({ viewport });
  await context.clock.install();  // the automatic lock is tested by moving the page's clock
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const errors = watchErrors(page);
  await page.goto(kodiva.url);
  await page.waitForSelector('body.is-ready');
  return { context, page, errors };
}

async function signIn(page, username, pin) {
  await page.waitForSelector('#signinScreen:not([hidden])');
  await page.fill('#siUser', username);
  await page.click('#signinForm [data-key="clear"]');
  for (const digit of pin) await page.click(`#signinForm [data-key="${digit}"]`);
  await page.click('#signinForm .signin-submit');
  await page.waitForSelector('#signinScreen', { state: 'hidden' });
}

async function addUser(page, name, username, roleId, pin) {
  await page.click('#staffUserAdd');
  await page.fill('#suName', name);
  await page.fill('#suUsername', username);
  await page.selectOption('#suRole', roleId);
  await page.fill('#suPin', pin);
  await page.click('#staffUserForm button[type="submit"]');
  await page.waitForSelector('#staffUserDialog', { state: 'hidden' });
}

// The page's own errors. The installed test clock tries to run in the sandboxed document
// frames too, which refuse it; refused requests (4xx) are what some steps test.
function ownErrors(errors) {
  return errors.filter((e) => !/status of 4\d\d/.test(e) && !/Blocked script execution in 'about:srcdoc'/.test(e));
}

async function navShown(page) {
  return page.$$eval('.nav li:not([hidden]) a[data-screen]', (links) => links.map((a) => a.dataset.screen));
}

describe('staff access', () => {
  before(async () => {
    kodiva = await startKodiva();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await kodiva?.stop();
  });

  test('the owner switches access on and a cashier sees only what the role allows', async () => {
    const { context, page, errors } = await open(desktop);
    await page.goto(kodiva.url + '#settings-staff');
    await page.waitForSelector('#screen-settings-staff:not([hidden]) #staffUsers table');

    // A PIN that is not 4 to 8 digits is refused by the form itself.
    await page.click('#staffUsers button[aria-label="Edit Admin / Owner"]');
    await page.fill('#suPin', '12a');
    await page.click('#staffUserForm button[type="submit"]');
    assert.match(await page.textContent('#staffUserForm .form-error'), /4 to 8 digits/);
    // Switching on before the owner has a PIN: the server's sentence beside the form.
    await page.click('#staffUserDialog [data-close]');
    await page.check('#stEnabled');
    await page.click('#staffSwitchForm button[type="submit"]');
    await page.waitForSelector('#staffSwitchForm .form-error:not([hidden])');
    assert.match(await page.textContent('#staffSwitchForm .form-error'), /Set a 4-8 digit PIN/);

    await page.click('#staffUsers button[aria-label="Edit Admin / Owner"]');
    await page.fill('#suPin', '1234');
    await page.click('#staffUserForm button[type="submit"]');
    await page.waitForSelector('#staffUserDialog', { state: 'hidden' });
    await addUser(page, 'Achieng Otieno', 'achieng', 'cashier', '2468');
    await addUser(page, 'Kamau Njoroge', 'kamau', 'accountant', '1357');
    await page.check('#stEnabled');
    await page.fill('#stLock', '1');
    await page.click('#staffSwitchForm button[type="submit"]');
    await page.waitForSelector('#staffSwitchForm .form-ok:not([hidden])');
    assert.equal(await page.textContent('#sessionName'), 'Admin / Owner');
    const audit = await page.textContent('#staffAudit');
    assert.match(audit, /Updated staff access settings/);
    assert.match(audit, /Added staff account Achieng Otieno/);
    await screenshot(page, 'staff-access-desktop');

    // Locking signs out; the cashier signs in with the keypad.
    await page.click('#sessionLock');
    await page.waitForSelector('#signinScreen:not([hidden])');
    await screenshot(page, 'staff-signin-desktop');
    await page.fill('#siUser', 'achieng');
    await page.click('#signinForm [data-key="1"]');
    await page.click('#signinForm [data-key="1"]');
    await page.click('#signinForm [data-key="1"]');
    await page.click('#signinForm [data-key="1"]');
    await page.click('#signinForm .signin-submit');
    await page.waitForSelector('#signinForm .form-error:not([hidden])');
    assert.equal(await page.textContent('#signinForm .form-error'), 'Incorrect PIN. Please try again.');
    await signIn(page, 'ACHIENG', '2468');
    assert.equal(await page.textContent('#sessionName'), 'Achieng Otieno');
    assert.equal(await page.textContent('#sessionRole'), 'Cashier / Front Desk');
    assert.deepEqual(await navShown(page), ['dashboard', 'units', 'billing', 'receipts', 'sms', 'settings']);
    assert.ok(await page.isHidden('#screen-dashboard [data-needs="canViewFinancials"]'));
    await page.goto(kodiva.url + '#receipts');
    await page.waitForSelector('#screen-receipts:not([hidden])');
    assert.ok(await page.isVisible('#screen-receipts button[data-needs="canCreate"]'));
    // Screens outside the role fall back to the dashboard; Staff & access is not offered.
    await page.goto(kodiva.url + '#reports');
    await page.waitForSelector('#screen-dashboard:not([hidden])');
    await page.click('#navSettings a');
    await page.waitForSelector('#screen-settings-customers:not([hidden])');
    const tabs = await page.$$eval('#screen-settings-customers [data-settings-tabs] a', (a) => a.map((x) => x.lastChild.textContent));
    assert.deepEqual(tabs, ['Customers', 'Take a payment', 'Devices']);  // a cashier takes payments and uses the hardware
    assert.ok(await page.isHidden('#screen-settings-customers [data-needs="canDelete"]'));
    await screenshot(page, 'staff-cashier-desktop');

    // The automatic lock after one idle minute.
    await page.clock.fastForward('01:05');
    await page.waitForSelector('#signinScreen:not([hidden])');
    assert.match(await page.textContent('#signinNote'), /locked/);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('kodiva.staffToken')), null);
    assert.deepEqual(ownErrors(errors), []);
    await context.close();
  });

  test('an accountant is refused a write with the server\'s sentence, on a phone', async () => {
    const { context, page, errors } = await open(phone);
    await signIn(page, 'kamau', '1357');
    assert.deepEqual(await navShown(page), ['dashboard', 'receipts', 'paybill', 'expenses', 'deposits', 'reports',
      'settings']);
    await page.goto(kodiva.url + '#paybill');
    await page.waitForSelector('#screen-paybill:not([hidden])');
    assert.ok(await page.isHidden('#screen-paybill button[data-needs="canCreate"]'));
    await page.click('#pbTemplate');
    await page.waitForSelector('#pbTemplatePath:not([hidden])');
    assert.equal(await page.textContent('#pbTemplatePath'),
      'Your account has read-only access and cannot create or modify records.');
    await screenshot(page, 'staff-accountant-phone');
    await page.click('#sessionLock');
    await page.waitForSelector('#signinScreen:not([hidden])');
    await screenshot(page, 'staff-signin-phone');
    assert.deepEqual(ownErrors(errors), []);
    await context.close();
  });
});
