// A landlord's ledger from the browser, end to end against the real server: units, a metered
// bill, a payment and its receipts, the duplicate M-Pesa lock, a Paybill statement with a parked
// row, an expense, a deposit settlement, the SMS outbox, every report and the property type.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, launchBrowser, openInterface, phone, screenshot, screenshotDir, startKodiva } from './harness.mjs';

const year = String(new Date().getFullYear());
const month = (() => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}`;
})();

let kodiva;
let browser;
let page;
let errors;

async function go(screen) {
  await page.click(`.nav a[data-screen="${screen}"]`);
  await page.waitForSelector(`#screen-${screen}:not([hidden])`);
}

// Waits until no ledger request is in flight (the page counts them on its root element).
async function settled() {
  await page.waitForFunction(() => document.documentElement.dataset.pending === '0');
}

async function text(selector) {
  return (await page.textContent(selector)) ?? '';
}

async function chooseUnit(selector, code) {
  const value = await page.$eval(selector, (select, c) => {
    const option = Array.from(select.options).find((o) => o.textContent.startsWith(c + ' —'));
    return option ? option.value : null;
  }, code);
  assert.ok(value, `no option for ${code} in ${selector}`);
  await page.selectOption(selector, value);
}

// The text inside a document frame, read through the frame's shared origin.
async function frameText(slot) {
  return page.$eval(`${slot} iframe`, (f) => (f.contentDocument && f.contentDocument.body ? f.contentDocument.body.textContent : ''));
}

async function waitFrameText(slot, needle) {
  await page.waitForFunction(([s, n]) => {
    const f = document.querySelector(`${s} iframe`);
    return !!(f && f.contentDocument && f.contentDocument.body && f.contentDocument.body.textContent.includes(n));
  }, [slot, needle]);
}

async function visibleText(selector) {
  await page.waitForSelector(`${selector}:not([hidden])`);
  return text(selector);
}

describe('the ledger in the browser', () => {
  before(async () => {
    kodiva = await startKodiva();
    browser = await launchBrowser();
    ({ page, errors } = await openInterface(browser, kodiva.url, { viewport: desktop, acceptDownloads: true }));
  });

  after(async () => {
    if (browser) await browser.close();
    if (kodiva) await kodiva.stop();
  });

  test('an empty ledger greets the landlord with the first step and one badge unlocked', async () => {
    assert.equal(await text('#occTitle'), 'Add Your First Unit');
    const unlocked = await page.$$eval('.badge.is-unlocked', (els) => els.map((e) => e.dataset.badge));
    assert.deepEqual(unlocked, ['mpesa_lock']);
    assert.equal(await page.$$eval('.badge.is-locked', (els) => els.length), 3);
    assert.match(await text('[data-kpi="totalCollectedKES"] .kpi-value'), /^KES 0\.00$/);
    assert.match(await text('#latestReceipt'), /No receipt yet/);
    await waitFrameText('#summaryReport', 'KRA 7.5% MRI SUMMARY');
    await screenshot(page, 'dashboard-empty-desktop');
  });

  test('registering units shows them normalised, and a refused unit shows the server sentence', async () => {
    await go('units');
    await page.click('#unitAdd');
    await page.fill('#unCode', 'hse a1');
    await page.fill('#unCategory', '1 Bedroom');
    await page.fill('#unRent', '10000');
    await page.fill('#unService', '500');
    await page.fill('#unTenant', 'Jane Wanjiku');
    await page.fill('#unPhone', '0712 345 678');
    await page.fill('#unMeter', '100');
    await page.fill('#unDeposit', '10000');
    await page.click('#unitForm button[type="submit"]');
    await page.waitForSelector('#unitDialog', { state: 'hidden' });

    // No rent: the server refuses and its sentence stays in the dialog.
    await page.click('#unitAdd');
    await page.fill('#unCode', 'B2');
    await page.click('#unitForm button[type="submit"]');
    assert.equal(await visibleText('#unitForm .form-error'), 'Please enter a monthly rent greater than KES 0.');
    await page.fill('#unRent', '8000');
    await page.click('#unitForm button[type="submit"]');
    await page.waitForSelector('#unitDialog', { state: 'hidden' });
    await settled();

    const rows = await page.$$eval('#unitList tbody tr', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(rows.length, 2);
    assert.match(rows[0], /A1/);
    assert.match(rows[0], /Jane Wanjiku/);
    assert.match(rows[0], /\+254712345678/);
    assert.match(rows[0], /KES 10,000\.00/);
    assert.match(rows[1], /B2/);
    assert.match(rows[1], /Vacant/);
    assert.equal(await text('#occTitle'), '1 of 2 Occupied');
  });

  test('billing a meter reading previews the water charge and posts the bill once a month', async () => {
    await go('billing');
    assert.equal(await page.inputValue('#billMonth'), month);
    await chooseUnit('#billUnit', 'A1');
    await page.fill('#billReading', '112');
    assert.equal(await text('#bpPrev'), '100.0 m³');
    assert.equal(await text('#bpWater'), '12.0 × KES 150.00 = KES 1,800.00');
    assert.equal(await text('#bpTotal'), 'KES 12,300.00');
    await page.click('#billUnitForm button[type="submit"]');
    assert.match(await visibleText('#billUnitForm .form-ok'), /KES 12,300\.00/);
    await settled();
    const bill = await text('#billList tbody tr');
    assert.match(bill, new RegExp(month));
    assert.match(bill, /100\.0 → 112\.0/);

    // The same unit again for the same month is refused by the server.
    await chooseUnit('#billUnit', 'A1');
    await page.fill('#billReading', '115');
    await page.click('#billUnitForm button[type="submit"]');
    assert.match(await visibleText('#billUnitForm .form-error'), new RegExp(`A1 has already been billed for ${month}\\.`));
  });

  test('editing a unit keeps its balance, deposit and reading', async () => {
    await go('units');
    await page.click('button[aria-label$=" A1"]:has-text("Edit")');
    assert.equal(await page.inputValue('#unBalance'), '12300');
    assert.equal(await page.inputValue('#unMeter'), '112');
    assert.equal(await page.$eval('#unCode', (el) => el.readOnly), true);
    await page.fill('#unCategory', '2 Bedroom');
    await page.click('#unitForm button[type="submit"]');
    await page.waitForSelector('#unitDialog', { state: 'hidden' });
    await settled();
    const row = await text('#unitList tbody tr');
    assert.match(row, /2 Bedroom/);
    assert.match(row, /KES 12,300\.00 owed/);
    assert.match(row, /KES 10,000\.00/);
  });

  test('a payment gives an official and an 80 mm receipt, each printable on its own page', async () => {
    await go('receipts');
    assert.equal(await page.inputValue('#rcMode'), 'M-Pesa Paybill');
    await chooseUnit('#rcUnit', 'A1');
    assert.match(await text('#rcBalance'), /KES 12,300\.00 owed/);
    await page.click('#rcFill');
    assert.equal(await page.inputValue('#rcRent'), '10000');
    assert.equal(await page.inputValue('#rcUtility'), '2300');
    await page.fill('#rcCode', 'qab12cd34e');
    await page.click('#receiptForm button[type="submit"]');
    await page.waitForSelector('#receiptResult:not([hidden])');
    const receiptNo = `RNT-${year}-0001`;
    assert.equal(await text('#rcResultNo'), receiptNo);
    assert.equal(await text('#rcResultTotal'), 'KES 12,300.00');
    await waitFrameText('#rcOfficial', receiptNo);
    await waitFrameText('#rcThermal', 'RENT RECEIPT NO');
    assert.match(await frameText('#rcThermal'), /QAB12CD34E/);

    // Each document prints from its own frame, with its own page size.
    const pages = await page.evaluate(() => ['#rcOfficial', '#rcThermal'].map((s) => {
      const doc = document.querySelector(`${s} iframe`).contentDocument;
      return Array.from(doc.querySelectorAll('style')).map((st) => st.textContent).join('\n');
    }));
    assert.match(pages[0], /@page\{size:A4/);
    assert.match(pages[1], /@page\{size:80mm \d+mm/);
    // The browser really prints from the sandboxed frames (it ignores print in a frame that may not open modals)...
    await page.click('#rcPrintA4');
    await page.click('#rcPrint80');
    await page.waitForTimeout(300);
    assert.deepEqual(errors.filter((e) => /print/.test(e)), []);
    // ...and each button prints its own document.
    await page.evaluate(() => {
      window.printed = [];
      for (const s of ['#rcOfficial', '#rcThermal']) {
        document.querySelector(`${s} iframe`).contentWindow.print = () => window.printed.push(s);
      }
    });
    await page.click('#rcPrintA4');
    await page.click('#rcPrint80');
    assert.deepEqual(await page.evaluate(() => window.printed), ['#rcOfficial', '#rcThermal']);
    const sandbox = await page.$eval('#rcOfficial iframe', (f) => f.getAttribute('sandbox'));
    assert.equal(sandbox, 'allow-same-origin allow-modals');

    // How the two documents look in print media.
    await page.emulateMedia({ media: 'print' });
    fs.mkdirSync(screenshotDir, { recursive: true });
    await page.locator('#rcOfficial iframe').screenshot({ path: path.join(screenshotDir, 'receipt-official-print.png') });
    await page.locator('#rcThermal iframe').screenshot({ path: path.join(screenshotDir, 'receipt-80mm-print.png') });
    await page.emulateMedia({ media: 'screen' });
    await settled();
    assert.match(await text('#receiptList tbody tr'), new RegExp(receiptNo));
  });

  test('a second receipt with the same M-Pesa code is refused with the server sentence', async () => {
    await chooseUnit('#rcUnit', 'A1');
    await page.fill('#rcCode', ' QAB12CD34E ');
    await page.fill('#rcRent', '100');
    await page.click('#receiptForm button[type="submit"]');
    assert.equal(await visibleText('#receiptForm .form-error'),
      `DUPLICATE BLOCKED: M-Pesa code "QAB12CD34E" was already receipted on RNT-${year}-0001!`);
    assert.equal(await page.$$eval('#receiptList tbody tr', (trs) => trs.length), 1);
  });

  test('a double submission records one receipt only', async () => {
    await page.selectOption('#rcMode', 'Cash');
    await chooseUnit('#rcUnit', 'B2');
    await page.fill('#rcCode', '');
    await page.fill('#rcRent', '50');
    await page.evaluate(() => {
      const form = document.getElementById('receiptForm');
      form.requestSubmit();
      form.requestSubmit();
    });
    await page.waitForSelector('#receiptResult:not([hidden])');
    await page.waitForFunction(() => document.getElementById('rcResultNo').textContent.endsWith('-0002'));
    await settled();
    assert.equal(await page.$$eval('#receiptList tbody tr', (trs) => trs.length), 2);
    await page.selectOption('#rcMode', 'M-Pesa Paybill');
  });

  test('a receipt is found again by its number', async () => {
    await page.fill('#lookupNo', `RNT-${year}-0001`);
    await page.press('#lookupNo', 'Enter');
    await page.waitForFunction(() => document.getElementById('rcResultNo').textContent.endsWith('-0001'));
    await waitFrameText('#rcOfficial', `RNT-${year}-0001`);
    await page.fill('#lookupNo', 'RNT-1999-9999');
    await page.press('#lookupNo', 'Enter');
    assert.equal(await visibleText('#lookupForm .form-error'), 'Receipt not found.');
  });

  test('a Paybill statement receipts the matched row and parks the other for assignment', async () => {
    await go('paybill');
    const statement = [
      'ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES',
      'QX1,2025-03-01 10:00,0712345678,Payer One,hse a1,"5,000.00"',
      'QX2,2025-03-01 10:05,254799000000,Payer Two,Z9,1200',
    ].join('\r\n');
    await page.setInputFiles('#pbFile', { name: 'statement.csv', mimeType: 'text/csv', buffer: Buffer.from(statement) });
    await page.waitForFunction(() => document.getElementById('pbText').value.includes('QX2'));
    await page.click('#importForm button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('pbMatched').textContent === '1');
    assert.equal(await text('#pbParked'), '1');
    assert.equal(await text('#pbDupes'), '0');
    await settled();

    const parked = await text('#parkedList tbody tr.is-open');
    assert.match(parked, /QX2/);
    assert.match(parked, /Z9/);
    assert.match(parked, /KES 1,200\.00/);
    // Nothing matches Z9 or the payer's phone, so no unit is proposed and the server refuses.
    assert.equal(await page.inputValue('#parkedList tr.is-open select'), '');
    await page.click('#parkedList tr.is-open button:has-text("Assign")');
    assert.equal(await visibleText('#pbAssignError'), 'Please register and select a house or unit first.');
    await chooseUnit('#parkedList tr.is-open select', 'B2');
    await page.click('#parkedList tr.is-open button:has-text("Assign")');
    assert.match(await visibleText('#pbAssignOk'), new RegExp(`QX2 receipted to .* B2 as RNT-${year}-\\d{4}\\.`));
    await settled();
    assert.equal(await page.isHidden('#pbAssignError'), true);
    assert.equal(await page.$$eval('#parkedList tr.is-open', (trs) => trs.length), 0);
    assert.match(await text('#parkedList tbody tr.is-done'), /Matched/);

    // The same statement again only counts duplicates.
    await page.fill('#pbText', statement);
    await page.click('#importForm button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('pbDupes').textContent === '2');
    assert.equal(await text('#pbMatched'), '0');

    const download = page.waitForEvent('download');
    await page.click('#pbTemplate');
    const file = await download;
    assert.equal(file.suggestedFilename(), 'paybill_statement_template.csv');
    assert.match(await visibleText('#pbTemplatePath'), /exports\/paybill_statement_template\.csv/);
    const written = fs.readFileSync(`${kodiva.appDir}/exports/paybill_statement_template.csv`, 'utf8');
    assert.match(written, /^ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES/);
  });

  test('an expense is recorded, and one without an amount is refused', async () => {
    await go('expenses');
    assert.equal(await page.inputValue('#exDate').then((v) => v.length), 10);
    await page.click('#expenseForm button[type="submit"]');
    assert.equal(await visibleText('#expenseForm .form-error'), 'Please enter an expense amount greater than KES 0.');
    await page.fill('#exAmount', '2500');
    await page.fill('#exCategory', 'Plumbing');
    await page.selectOption('#exHouse', 'A1');
    await page.fill('#exPayee', 'Otieno Fundi');
    await page.click('#expenseForm button[type="submit"]');
    assert.match(await visibleText('#expenseForm .form-ok'), /KES 2,500\.00/);
    await settled();
    const row = await text('#expenseList tbody tr');
    assert.match(row, /Plumbing/);
    assert.match(row, /A1/);
    assert.match(row, /Otieno Fundi/);
    assert.match(row, /KES 2,500\.00/);
  });

  test('a deposit settlement fills from the unit and shows the refund before saving', async () => {
    await go('deposits');
    await chooseUnit('#stUnit', 'A1');
    assert.equal(await page.inputValue('#stTenant'), 'Jane Wanjiku');
    assert.equal(await page.inputValue('#stDeposit'), '10000');
    // A1 is in credit after the Paybill payment, so nothing is owed.
    assert.equal(await page.inputValue('#stArrears'), '0');
    await page.fill('#stRepairs', '3000');
    assert.equal(await text('#stRefund'), 'KES 7,000.00');
    await page.fill('#stRepairs', '12500');
    assert.equal(await text('#stRefundLabel'), 'Deductions exceed the deposit by');
    assert.equal(await text('#stRefund'), 'KES 2,500.00');
    await page.fill('#stRepairs', '3000');
    await page.click('#settleForm button[type="submit"]');
    assert.match(await visibleText('#settleForm .form-ok'), /Refund to the tenant: KES 7,000\.00/);
    await settled();
    const row = await text('#settleList tbody tr');
    assert.match(row, /A1/);
    assert.match(row, /KES 7,000\.00/);
    // The deposit is used up; the tenant stays.
    assert.equal(await page.inputValue('#stDeposit'), '0');
  });

  test('the SMS outbox releases the queued messages', async () => {
    await go('sms');
    const queued = Number(await text('#smsQueued'));
    assert.ok(queued >= 3, `expected the bill and receipt messages to be queued, got ${queued}`);
    assert.match(await text('#smsList'), /Jane Wanjiku|Tenant/);
    await page.click('#smsRelease');
    assert.equal(await visibleText('#smsOk'), `${queued} messages released.`);
    await settled();
    assert.equal(await text('#smsQueued'), '0');
    assert.equal(await page.$eval('#smsRelease', (b) => b.disabled), true);
    assert.equal(await page.$$eval('#smsList .pill-warn', (els) => els.length), 0);
  });

  test('each report previews, prints and exports', async () => {
    await go('reports');
    const kinds = [
      ['summary', 'KRA 7.5% MRI SUMMARY'],
      ['rentroll', 'RENT ROLL, DEPOSITS & ARREARS SCHEDULE'],
      ['water', 'WATER METER READINGS & UTILITY BILLING SCHEDULE'],
      ['unit', 'INDIVIDUAL TENANT RENT, WATER & ARREARS STATEMENT'],
      ['expenses', 'ZIDI EXPENSES, REPAIRS & MOVE-OUT DEPOSIT SETTLEMENTS'],
    ];
    for (const [kind, title] of kinds) {
      await page.click(`#reportKinds button[data-kind="${kind}"]`);
      await waitFrameText('#reportPreview', title);
      assert.equal(await page.getAttribute(`#reportKinds button[data-kind="${kind}"]`, 'aria-pressed'), 'true');
    }
    // The tenant statement follows the unit picker.
    await page.click('#reportKinds button[data-kind="unit"]');
    assert.equal(await page.isVisible('#reportUnit'), true);
    await chooseUnit('#reportUnit', 'A1');
    await waitFrameText('#reportPreview', 'Jane Wanjiku');
    assert.match(await frameText('#reportPreview'), new RegExp(`RNT-${year}-0001`));

    await page.evaluate(() => {
      window.printed = 0;
      document.querySelector('#reportPreview iframe').contentWindow.print = () => { window.printed += 1; };
    });
    await page.click('#reportPrint');
    assert.equal(await page.evaluate(() => window.printed), 1);

    await page.click('#reportExport');
    const paths = await visibleText('#reportPaths');
    assert.match(paths, /exports\/official_property_unit\.html/);
    assert.match(paths, /exports\/rent_receipts_register\.csv/);
    assert.ok(fs.existsSync(`${kodiva.appDir}/exports/official_property_unit.html`));
    assert.ok(fs.existsSync(`${kodiva.appDir}/exports/rent_receipts_register.csv`));
  });

  test('the property type previews its words and, once saved, renames the screens', async () => {
    await go('profile');
    assert.equal(await page.inputValue('#pfType'), 'apartments');
    await page.selectOption('#pfType', 'hostel');
    await page.waitForFunction(() => document.getElementById('pfUnitPlural').value === 'Hostel Rooms');
    assert.equal(await page.inputValue('#pfUnitSingular'), 'Room');
    assert.equal(await page.inputValue('#pfService'), 'Wi-Fi, Power & Water');
    assert.match(await visibleText('#pfPresetNote'), /Save the profile/);
    // Only previewed so far: the screens still speak of houses.
    assert.equal(await text('.nav a[data-screen="units"] [data-word]'), 'Houses & Units');

    // A large logo is scaled down to a data URI before it is stored.
    const png = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 900;
      c.height = 600;
      const g = c.getContext('2d');
      g.fillStyle = '#0f766e';
      g.fillRect(0, 0, 900, 600);
      return c.toDataURL('image/png').split(',')[1];
    });
    await page.setInputFiles('#pfLogo', { name: 'logo.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
    await page.waitForSelector('#pfLogoPreview img');
    const side = await page.$eval('#pfLogoPreview img', async (img) => {
      await img.decode();
      return Math.max(img.naturalWidth, img.naturalHeight);
    });
    assert.equal(side, 320);

    await page.fill('#pfColorText', '#0f766e');
    await page.click('#profileForm button[type="submit"]');
    assert.match(await visibleText('#profileForm .form-ok'), /Profile saved/);
    await settled();
    assert.equal(await text('.nav a[data-screen="units"] [data-word]'), 'Hostel Rooms');
    assert.equal(await page.$eval('#brandMark img', (img) => img.src.startsWith('data:image/png;base64,')), true);
    await go('units');
    assert.equal(await text('#h-units'), 'Hostel Rooms');
    const headers = await page.$$eval('#unitList th', (ths) => ths.map((th) => th.textContent));
    assert.ok(headers.includes('Wi-Fi, Power & Water'));

    // A refusal from the profile route shows beside the form.
    await go('profile');
    await page.fill('#pfName', '   ');
    await page.click('#profileForm button[type="submit"]');
    assert.equal(await visibleText('#profileForm .form-error'), 'Please enter the property, plot, or apartment name.');
    await page.fill('#pfName', 'Kilimani Heights');
    await page.click('#profileForm button[type="submit"]');
    await page.waitForSelector('#profileForm .form-ok:not([hidden])');
    await settled();
    assert.equal(await text('#brandName'), 'Kilimani Heights');
  });

  test('the dialogs work from the keyboard', async () => {
    await go('units');
    await page.focus('#unitAdd');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#unitDialog[open]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'unCode');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#unitDialog', { state: 'hidden' });
  });

  test('vacating asks first and says the balance and deposit will be cleared', async () => {
    await go('units');
    await page.click('button[aria-label$=" A1"]:has-text("Vacate")');
    await page.waitForSelector('#confirmDialog[open]');
    const question = await text('#confirmText');
    assert.match(question, /balance of -?KES [\d,.]+ and the deposit of KES 0\.00 will be cleared/);
    await page.click('#confirmDialog [data-close]');
    await page.waitForSelector('#confirmDialog', { state: 'hidden' });
    assert.match(await text('#unitList tbody tr'), /Jane Wanjiku/);

    await page.click('button[aria-label$=" A1"]:has-text("Vacate")');
    await page.click('#confirmOk');
    await page.waitForSelector('#confirmDialog', { state: 'hidden' });
    await settled();
    const row = await text('#unitList tbody tr');
    assert.match(row, /Vacant/);
    assert.doesNotMatch(row, /Jane Wanjiku/);
    assert.equal(await text('#occTitle'), '0 of 2 Occupied');
  });

  test('a payment taken elsewhere while a unit is being edited is not undone by the edit', async () => {
    await go('units');
    const before = await text('#unitList tbody tr:nth-child(2)');
    assert.match(before, /KES 1,250\.00 credit/);
    await page.click('button[aria-label$=" B2"]:has-text("Edit")');
    await page.waitForSelector('#unitDialog[open]');
    // Another device records a payment for B2 meanwhile.
    const reply = await page.evaluate(async () => {
      const r = await fetch('/api/receipt', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ unitID: Number(App.units().find((u) => u.unitCode === 'B2').id), paymentMode: 'Cash', rentKES: 250 }),
      });
      return r.json();
    });
    assert.equal(reply.ok, true);
    await page.fill('#unTenant', 'Peter Otieno');
    await page.click('#unitForm button[type="submit"]');
    await page.waitForSelector('#unitDialog', { state: 'hidden' });
    await settled();
    const after = await text('#unitList tbody tr:nth-child(2)');
    assert.match(after, /Peter Otieno/);
    assert.match(after, /KES 1,500\.00 credit/);
  });

  test('every screen fits the desktop window and a phone', async () => {
    const screens = ['dashboard', 'units', 'billing', 'receipts', 'paybill', 'expenses', 'deposits', 'sms', 'reports', 'profile'];
    // Give the screens something to show: a receipt result and a report preview.
    await go('receipts');
    await page.fill('#lookupNo', `RNT-${year}-0001`);
    await page.press('#lookupNo', 'Enter');
    await waitFrameText('#rcOfficial', `RNT-${year}-0001`);
    for (const [label, size] of [['desktop', desktop], ['phone', phone]]) {
      await page.setViewportSize(size);
      for (const screen of screens) {
        await go(screen);
        await settled();
        await page.waitForTimeout(150);
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.ok(overflow <= 0, `${screen} overflows the ${label} width by ${overflow}px`);
        await screenshot(page, `${screen}-${label}`);
      }
    }
    await page.setViewportSize(desktop);
  });

  test('nothing went wrong in the page', () => {
    assert.deepEqual(errors, []);
  });
});
