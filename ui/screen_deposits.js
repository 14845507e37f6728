'use strict';
// Deposit settlements: what is kept of a deposit for arrears and repairs, and the refund.
App.register('deposits', (() => {
  function refresh() {
    const form = document.getElementById('settleForm');
    const refund = Forms.number(form, 'depositHeldKES') - Forms.number(form, 'arrearsDeductedKES') - Forms.number(form, 'repairDeductedKES');
    const box = document.getElementById('stRefundBox');
    box.classList.toggle('is-negative', refund < -0.009);
    document.getElementById('stRefundLabel').textContent = refund < -0.009
      ? 'Deductions exceed the deposit by'
      : 'Refund to tenant';
    document.getElementById('stRefund').textContent = Fmt.kes(Math.abs(refund));
  }

  // Takes the deposit held, the arrears and the tenant from the chosen unit.
  function fillFromUnit() {
    const form = document.getElementById('settleForm');
    const unit = App.unitById(Forms.value(form, 'unitID'));
    if (unit) {
      Forms.set(form, 'tenantName', unit.tenantName);
      Forms.set(form, 'depositHeldKES', Forms.amountValue(unit.depositHeld));
      Forms.set(form, 'arrearsDeductedKES', Forms.amountValue(Math.max(0, Fmt.num(unit.balanceKES))));
    } else {
      for (const name of ['tenantName', 'depositHeldKES', 'arrearsDeductedKES']) Forms.set(form, name, '');
    }
    refresh();
  }

  function render() {
    const w = App.words();
    const select = document.getElementById('stUnit');
    const before = select.value;
    Dom.fillUnitSelect(select, App.units(), { placeholder: `Choose a ${w.unitSingular.toLowerCase()}…` });
    if (select.value !== before) fillFromUnit();
    const columns = [
      { label: 'Date', cell: (s) => s.settleDate },
      { label: w.unitSingular, primary: true, cell: (s) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { class: 'code', text: s.houseCode }), Dom.h('span', { class: 'muted small', text: s.tenantName })) },
      { label: 'Deposit held', num: true, cell: (s) => Fmt.kes(s.depositHeldKES) },
      { label: 'Arrears', num: true, cell: (s) => Fmt.kes(s.arrearsDeductedKES) },
      { label: 'Repairs', num: true, cell: (s) => Fmt.kes(s.repairDeductedKES) },
      { label: 'Net refund', num: true, cell: (s) => Dom.h('strong', {
        class: Fmt.num(s.netRefundKES) < -0.009 ? 'money-owed' : 'money-credit', text: Fmt.kes(s.netRefundKES) }) },
      { label: 'Notes', cell: (s) => s.notes || '' },
    ];
    document.getElementById('settleList').replaceChildren(Dom.table(columns, App.list('depositSettlements'), {
      empty: 'No deposit settlements yet.', emptyIcon: 'key',
    }));
  }

  async function save(form) {
    const unit = App.unitById(Forms.value(form, 'unitID'));
    const body = {
      settleDate: Forms.value(form, 'settleDate'),
      unitID: unit ? Number(unit.id) : 0,
      houseCode: unit ? unit.unitCode : '',
      tenantName: Forms.value(form, 'tenantName'),
      depositHeldKES: Forms.number(form, 'depositHeldKES'),
      arrearsDeductedKES: Forms.number(form, 'arrearsDeductedKES'),
      repairDeductedKES: Forms.number(form, 'repairDeductedKES'),
      notes: Forms.value(form, 'notes'),
      markVacant: form.elements.namedItem('markVacant').checked,
    };
    const reply = await Api.post('/api/deposit-settle', body);
    for (const name of ['repairDeductedKES', 'notes']) Forms.set(form, name, '');
    form.elements.namedItem('markVacant').checked = false;
    await App.refresh();
    fillFromUnit();
    const refund = Fmt.num(reply.netRefundKES);
    return refund < -0.009
      ? `Settlement saved. The deductions exceed the deposit by ${Fmt.kes(-refund)}.`
      : `Settlement saved. Refund to the tenant: ${reply.netRefundFormatted}.`;
  }

  function init() {
    const form = document.getElementById('settleForm');
    document.getElementById('stDate').value = Fmt.today();
    form.elements.namedItem('unitID').addEventListener('change', fillFromUnit);
    for (const name of ['depositHeldKES', 'arrearsDeductedKES', 'repairDeductedKES']) {
      form.elements.namedItem(name).addEventListener('input', refresh);
    }
    Forms.bind(form, save);
    refresh();
  }

  return { init, render };
})());
