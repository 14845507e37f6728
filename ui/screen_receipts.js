'use strict';
// Receipts: record a payment, show and print its two receipts, look receipts up.
App.register('receipts', (() => {
  const isPaybill = (mode) => String(mode).toLowerCase() === 'm-pesa paybill';

  function selectedUnit() {
    return App.unitById(document.getElementById('rcUnit').value);
  }

  function updateBalance() {
    const form = document.getElementById('receiptForm');
    const unit = selectedUnit();
    const box = document.getElementById('rcBalance');
    const rent = Forms.number(form, 'rentKES');
    const utility = Forms.number(form, 'utilityKES');
    const deposit = Forms.number(form, 'depositKES');
    document.getElementById('rcTotal').textContent = Fmt.kes(Math.max(rent, 0) + Math.max(utility, 0) + Math.max(deposit, 0));
    const after = document.getElementById('rcAfter');
    if (!unit) {
      box.replaceChildren();
      after.textContent = '';
      document.getElementById('rcFill').disabled = true;
      return;
    }
    const balance = Fmt.num(unit.balanceKES);
    box.replaceChildren(
      Dom.h('span', { class: 'muted', text: (unit.occupied ? unit.tenantName : 'Vacant') + ' · ' }),
      Dom.h('span', { text: 'Balance: ' }),
      Dom.money(balance, { colour: true, balance: true, strong: true }),
      Dom.h('span', { class: 'muted', text: ` · rent ${Fmt.kes(unit.monthlyRent)}` }));
    const left = balance - Math.max(rent, 0) - Math.max(utility, 0);
    after.textContent = (rent > 0 || utility > 0) ? `· balance after: ${Fmt.balanceText(left)}` : '';
    document.getElementById('rcFill').disabled = balance <= 0.009;
  }

  function updateMode() {
    const mode = document.getElementById('rcMode').value;
    document.getElementById('rcCodeHint').textContent = isPaybill(mode) ? '(required for Paybill)' : '(if any)';
    document.getElementById('rcCode').closest('.field').querySelector('label').firstChild.textContent =
      mode.toLowerCase().includes('m-pesa') ? 'M-Pesa code ' : 'Reference code ';
  }

  // Splits the balance owed into one month's rent and the rest as water and service.
  function fillBalance() {
    const unit = selectedUnit();
    if (!unit) return;
    const form = document.getElementById('receiptForm');
    const balance = Math.max(0, Fmt.num(unit.balanceKES));
    const rentPart = Math.min(balance, Math.max(0, Fmt.num(unit.monthlyRent)) || balance);
    Forms.set(form, 'rentKES', Forms.amountValue(rentPart));
    Forms.set(form, 'utilityKES', balance - rentPart > 0.009 ? Forms.amountValue(balance - rentPart) : '');
    updateBalance();
  }

  function showResult(receiptNo, totalText, officialHTML, thermal) {
    const section = document.getElementById('receiptResult');
    section.hidden = false;
    document.getElementById('rcResultNo').textContent = receiptNo || '';
    const total = document.getElementById('rcResultTotal');
    total.textContent = totalText || '';
    total.hidden = !totalText;
    Docs.show(document.getElementById('rcOfficial'), officialHTML || '', 'receipt', `Official receipt ${receiptNo}`);
    Docs.show(document.getElementById('rcThermal'), thermal || '', 'thermal', `80 mm receipt ${receiptNo}`);
    document.getElementById('rcThermal').dataset.text = thermal || '';  // for printing on the receipt printer directly
    requestAnimationFrame(() => section.scrollIntoView({ block: 'start', behavior: 'smooth' }));
  }

  async function record(form) {
    const unit = selectedUnit();
    const body = {
      unitID: unit ? Number(unit.id) : 0,
      paymentMode: Forms.value(form, 'paymentMode'),
      mpesaCode: Forms.value(form, 'mpesaCode'),
      rentKES: Forms.number(form, 'rentKES'),
      utilityKES: Forms.number(form, 'utilityKES'),
      depositKES: Forms.number(form, 'depositKES'),
      notes: Forms.value(form, 'notes'),
    };
    const reply = await Api.post('/api/receipt', body);
    for (const name of ['mpesaCode', 'rentKES', 'utilityKES', 'depositKES', 'notes']) Forms.set(form, name, '');
    showResult(reply.receiptNo, reply.totalFormatted, reply.officialHTML, reply.thermal80mm);
    Dom.toast(`Receipt ${reply.receiptNo} saved: ${reply.totalFormatted}.`);
    await App.refresh();
    return '';
  }

  async function lookUp(receiptNo) {
    const reply = await Api.post('/api/receipt-view', { receiptNo });
    const found = App.list('receipts').find((r) => r.receiptNo === receiptNo.trim());
    showResult(receiptNo.trim(), found ? Fmt.kes(found.totalPaidKES) : '', reply.officialHTML, reply.thermal80mm);
  }

  function render() {
    const w = App.words();
    const units = App.units();
    Dom.fillUnitSelect(document.getElementById('rcUnit'), units, {
      placeholder: units.length ? `Choose a ${w.unitSingular.toLowerCase()}…` : `No ${w.unitPlural.toLowerCase()} registered yet`,
    });
    updateBalance();
    const listError = document.getElementById('rcListError');
    const columns = [
      { label: 'Receipt', primary: true, cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('button', {
          type: 'button', class: 'link-btn code', title: 'Show this receipt', 'aria-label': `Show receipt ${r.receiptNo}`,
          onclick: (e) => Forms.run(e.currentTarget, listError, () => lookUp(r.receiptNo)),
        }, r.receiptNo),
        Dom.h('span', { class: 'muted small', text: r.createdAt })) },
      { label: w.unitSingular, cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: r.unitCode }), Dom.h('span', { class: 'muted small', text: r.tenantName })) },
      { label: 'Method', cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('span', { text: r.paymentMode }), r.mpesaCode ? Dom.h('span', { class: 'mono small', text: r.mpesaCode }) : null) },
      { label: 'Rent', num: true, cell: (r) => Fmt.kes(r.rentPaidKES) },
      { label: `Water & ${w.serviceLabel}`, num: true, cell: (r) => Fmt.kes(r.utilityPaidKES) },
      { label: 'Deposit', num: true, cell: (r) => Fmt.kes(r.depositPaidKES) },
      { label: 'Total', num: true, cell: (r) => Dom.h('strong', { text: Fmt.kes(r.totalPaidKES) }) },
      { label: 'Balance after', num: true, cell: (r) => Dom.money(r.balanceAfterKES, { colour: true, balance: true }) },
    ];
    document.getElementById('receiptList').replaceChildren(Dom.table(columns, App.list('receipts'), {
      empty: 'No receipts yet. Record the first payment above.', emptyIcon: 'money',
    }));
  }

  function init() {
    const form = document.getElementById('receiptForm');
    form.elements.namedItem('unitID').addEventListener('change', updateBalance);
    for (const name of ['rentKES', 'utilityKES', 'depositKES']) form.elements.namedItem(name).addEventListener('input', updateBalance);
    document.getElementById('rcMode').addEventListener('change', updateMode);
    document.getElementById('rcFill').addEventListener('click', fillBalance);
    Forms.bind(form, record);
    Forms.bind(document.getElementById('lookupForm'), async (f) => {
      await lookUp(Forms.value(f, 'receiptNo'));
    });
    document.getElementById('rcPrintA4').addEventListener('click', () => Docs.print(document.getElementById('rcOfficial')));
    document.getElementById('rcPrint80').addEventListener('click', () => Docs.print(document.getElementById('rcThermal')));
    updateMode();
  }

  return { init, render, showResult };
})());
