// Real data in and out from the browser: units and tenants from a file, the statement from the
// M-Pesa organisation portal, and the MRI filing schedule, each shown at desktop and phone width.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, openSession, pageHelpers, phone, repoRoot, screenshot } from './harness.mjs';

const year = new Date().getFullYear();

let kodiva;
let session;
let page;
let errors;
let go, settled, text, frameText, waitFrameText;

async function bothWidths(name) {
  await screenshot(page, `${name}-desktop`);
  await page.setViewportSize(phone);
  await screenshot(page, `${name}-phone`);
  await page.setViewportSize(desktop);
}

function csvFile(name, lines) {
  return { name, mimeType: 'text/csv', buffer: Buffer.from(lines.join('\r\n') + '\r\n') };
}

describe('real data in and out', () => {
  before(async () => {
    session = await openSession();
    ({ kodiva, page, errors } = session);
    ({ go, settled, text, frameText, waitFrameText } = pageHelpers(page));
  });

  after(async () => {
    if (session) await session.close();
  });

  test('units and tenants come from a file: checked first, saved only on confirmation', async () => {
    await go('units');
    await page.click('#unitImport');
    await page.waitForSelector('#unitImportDialog[open]');

    const download = page.waitForEvent('download');
    await page.click('#uiTemplate');
    assert.equal((await download).suggestedFilename(), 'units_import_template.csv');
    assert.match(fs.readFileSync(`${kodiva.appDir}/exports/units_import_template.csv`, 'utf8'),
      /^Unit Code,Tenant Name,Tenant Phone,Monthly Rent,Service Charge,Opening Meter Reading,Deposit Held,Opening Balance/);

    // A file the server cannot read at all is refused beside the form.
    await page.setInputFiles('#uiFile', csvFile('wrong.csv', ['Name,Phone', 'Jane,0712345123']));
    await page.click('#uiCheck');
    await page.waitForSelector('#unitImportForm .form-error:not([hidden])');
    assert.match(await text('#unitImportForm .form-error'), /"Unit Code", "Monthly Rent" are missing/);
    assert.equal(await page.isDisabled('#uiConfirm'), true);

    await page.setInputFiles('#uiFile', csvFile('units.csv', [
      'unit code,Tenant Name,TENANT PHONE,Monthly Rent,Service Charge,Opening Meter Reading,Opening Balance',
      'A1,Jane Wanjiku,0712 345 123,"10,000",500,12.5,0',
      'B4,John Doe,0722000456,15000,500,3,1500',
      'C2,Mary Achieng,0733111789,8000,,,',
      'C3,Mark Otieno,0733999789,8000,,,',
      'a1,Someone Else,0711000000,9000,,,',
      'D9,Bad Phone,12345,7000,,,',
      'E1,Negative Rent,0700111222,-5000,,,',
    ]));
    await page.click('#uiCheck');
    await page.waitForSelector('#uiPreview:not([hidden])');
    assert.equal(await text('#uiNew'), '4');
    assert.equal(await text('#uiUpdate'), '0');
    assert.equal(await text('#uiRefused'), '3');
    assert.match(await text('#uiNotes'), /"Deposit Held" is not in the file/);
    const refused = await page.$$eval('#uiRows tr.is-refused', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(refused.length, 3);
    assert.match(refused[0], /6.*A1.*Unit code A1 is already on line 2 of this file\./);
    assert.match(refused[1], /7.*D9.*Tenant phone "12345" is not a Kenyan mobile number/);
    assert.match(refused[2], /8.*E1.*Please enter a monthly rent greater than KES 0\./);
    assert.match(await text('#uiConfirm'), /Import 4 houses & units/);
    // Nothing is saved before confirmation.
    assert.match(await text('#unitList'), / yet\. Add your first /);
    await bothWidths('units-import-preview');

    await page.click('#uiConfirm');
    await page.waitForSelector('#unitImportDialog', { state: 'hidden' });
    await settled();
    const list = await text('#unitList');
    for (const code of ['A1', 'B4', 'C2', 'C3']) assert.match(list, new RegExp(code));
    assert.doesNotMatch(list, /D9|E1|Someone Else/);
    assert.match(list, /Jane Wanjiku/);
    await bothWidths('units-imported');
  });

  test('the statement from the M-Pesa portal imports money received and says why the rest was left out', async () => {
    await go('paybill');
    const fixture = path.join(repoRoot, 'tests', 'fixtures', 'mpesa_org_statement.csv');
    await page.setInputFiles('#pbFile', fixture);
    await page.waitForFunction(() => document.getElementById('pbText').value.includes('RCA1000010'));
    await page.click('#importForm button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('pbMatched').textContent === '4');
    assert.equal(await text('#pbParked'), '2');
    assert.equal(await text('#pbDupes'), '0');
    await settled();
    assert.match(await text('#pbSkippedTitle'), /Not money received \(5\)/);
    const skipped = await page.$$eval('#pbSkippedList tbody tr', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(skipped.length, 5);
    assert.match(skipped[0], /RCA1000005.*Not completed \(status "Failed"\)/);
    assert.match(skipped[1], /RCA1000006.*Nothing paid in/);
    assert.match(skipped[3], /RCA1000008.*Reversed/);

    // The masked phone that fits two tenants is parked as it came, with nobody proposed.
    const parked = await page.$$eval('#parkedList tbody tr.is-open', (trs) => trs.map((tr) => tr.textContent));
    assert.equal(parked.length, 2);
    assert.match(parked.find((t) => t.includes('RCA1000004')), /MARK OTIENO.*2547\*{6}789/);
    await bothWidths('paybill-portal-statement');

    // A second import of the same statement finds only duplicates.
    await page.setInputFiles('#pbFile', fixture);
    await page.waitForFunction(() => document.getElementById('pbText').value.includes('RCA1000010'));
    await page.click('#importForm button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('pbDupes').textContent === '6');
    assert.equal(await text('#pbMatched'), '0');

    // A file of neither format gets the one sentence beside the form.
    await page.fill('#pbText', 'Date,Description,Amount\n2025-03-01,Rent,5000');
    await page.click('#importForm button[type="submit"]');
    await page.waitForSelector('#importForm .form-error:not([hidden])');
    assert.match(await text('#importForm .form-error'), /^This file is not an M-Pesa Paybill statement\./);
  });

  test('the MRI filing schedule is a report of its own for a chosen year', async () => {
    await go('reports');
    assert.equal(await page.isHidden('#reportYearField'), true);
    await page.click('#reportKinds button[data-kind="mrischedule"]');
    assert.equal(await page.isVisible('#reportYear'), true);
    assert.equal(await page.inputValue('#reportYear'), String(year));
    await waitFrameText('#reportPreview', `MONTHLY RENTAL INCOME (MRI) FILING SCHEDULE ${year}`);
    // Rent parts received this year: 10,000 + 15,000 + 2,000 + 3,000.
    const body = await frameText('#reportPreview');
    assert.match(body, /TOTAL \d{4}30,000\.002,250\.00/);
    assert.match(body, /below the yearly threshold of KES 288,000\.00/);
    await bothWidths('report-mri-schedule');

    await page.fill('#reportYear', String(year - 1));
    await page.dispatchEvent('#reportYear', 'change');
    await waitFrameText('#reportPreview', `FILING SCHEDULE ${year - 1}`);
    assert.match(await frameText('#reportPreview'), new RegExp(`TOTAL ${year - 1}0\\.000\\.00`));
    await page.click('#reportExport');
    await page.waitForSelector('#reportPaths:not([hidden])');
    assert.match(await text('#reportPaths'), /exports\/official_property_mrischedule\.html/);
    assert.match(fs.readFileSync(`${kodiva.appDir}/exports/official_property_mrischedule.html`, 'utf8'),
      new RegExp(`FILING SCHEDULE ${year - 1}`));
  });

  test('nothing went wrong in the page', () => {
    assert.deepEqual(errors, []);
  });
});
