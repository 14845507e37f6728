'use strict';
// Billing: one unit from a meter reading, or every occupied unit at its fixed charges.
App.register('billing', (() => {
  function preview() {
    const form = document.getElementById('billUnitForm');
    const unit = App.unitById(Forms.value(form, 'unitID'));
    const rate = Fmt.num(App.settings().waterRate);
    const set = (id, text) => { document.getElementById(id).textContent = text; };
    const warn = document.getElementById('bpWarn');
    if (!unit) {
      for (const id of ['bpPrev', 'bpUnits', 'bpWater', 'bpRent', 'bpService', 'bpTotal']) set(id, '—');
      warn.hidden = true;
      return;
    }
    const prev = Fmt.num(unit.lastWaterReading);
    const raw = Forms.value(form, 'currentReading').trim();
    set('bpPrev', Fmt.reading(prev) + ' m³');
    set('bpRent', Fmt.kes(unit.monthlyRent));
    set('bpService', Fmt.kes(unit.garbageFee));
    if (raw === '') {
      set('bpUnits', '—');
      set('bpWater', `at ${Fmt.kes(rate)} per m³`);
      set('bpTotal', '—');
      warn.hidden = true;
      return;
    }
    const reading = Fmt.parseAmount(raw);
    const used = reading - prev;
    const water = used * rate;
    set('bpUnits', Fmt.reading(used) + ' m³');
    set('bpWater', `${Fmt.reading(used)} × ${Fmt.kes(rate)} = ${Fmt.kes(water)}`);
    set('bpTotal', Fmt.kes(Fmt.num(unit.monthlyRent) + water + Fmt.num(unit.garbageFee)));
    const low = reading + 0.0001 < prev;
    warn.hidden = !low;
    warn.textContent = low ? `This reading is lower than the previous reading of ${Fmt.reading(prev)} m³.` : '';
  }

  function render() {
    const w = App.words();
    const units = App.units();
    Dom.fillUnitSelect(document.getElementById('billUnit'), units, {
      placeholder: units.length ? `Choose a ${w.unitSingular.toLowerCase()}…` : `No ${w.unitPlural.toLowerCase()} registered yet`,
    });
    preview();
    const occupied = units.filter((u) => u.occupied).length;
    document.getElementById('billAllInfo').textContent = `${occupied} occupied ${occupied === 1 ? w.unitSingular.toLowerCase() : w.unitPlural.toLowerCase()}; those already billed for the month are skipped.`;

    const columns = [
      { label: 'Month', cell: (b) => b.billingMonth },
      { label: w.unitSingular, primary: true, cell: (b) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { class: 'code', text: b.unitCode }), b.tenantName ? Dom.h('span', { class: 'muted small', text: b.tenantName }) : null) },
      { label: 'Meter (m³)', num: true, cell: (b) => `${Fmt.reading(b.prevReading)} → ${Fmt.reading(b.currReading)}` },
      { label: 'Used (m³)', num: true, cell: (b) => Fmt.reading(b.waterUnits) },
      { label: 'Water', num: true, cell: (b) => Fmt.kes(b.waterKES) },
      { label: 'Rent', num: true, cell: (b) => Fmt.kes(b.rentKES) },
      { label: w.serviceLabel, num: true, cell: (b) => Fmt.kes(b.garbageKES) },
      { label: 'Bill total', num: true, cell: (b) => Dom.h('strong', { text: Fmt.kes(b.totalBillKES) }) },
    ];
    document.getElementById('billList').replaceChildren(Dom.table(columns, App.list('bills'), {
      empty: 'No bills posted yet.', emptyIcon: 'tint',
    }));
  }

  async function billUnit(form) {
    const unit = App.unitById(Forms.value(form, 'unitID'));
    const body = {
      unitID: unit ? Number(unit.id) : 0,
      billingMonth: Forms.value(form, 'billingMonth'),
      currentReading: Forms.number(form, 'currentReading'),
    };
    const reply = await Api.post('/api/bill-unit', body);
    const w = App.words();
    Forms.set(form, 'currentReading', '');
    await App.refresh();
    return `${w.unitSingular} ${unit ? unit.unitCode : ''} billed for ${body.billingMonth || 'this month'}: ${reply.totalFormatted || ''}.`;
  }

  async function billAll(form) {
    const month = Forms.value(form, 'billingMonth');
    const reply = await Api.post('/api/bill-all-fixed', { billingMonth: month });
    const n = Fmt.num(reply.billedCount);
    const w = App.words();
    await App.refresh();
    if (n === 0) return `Nothing new to bill for ${month || 'this month'}: every occupied ${w.unitSingular.toLowerCase()} is already billed.`;
    return `${n} ${n === 1 ? w.unitSingular.toLowerCase() : w.unitPlural.toLowerCase()} billed for ${month || 'this month'}.`;
  }

  function init() {
    const month = Fmt.thisMonth();
    document.getElementById('billMonth').value = month;
    document.getElementById('billAllMonth').value = month;
    const form = document.getElementById('billUnitForm');
    form.elements.namedItem('unitID').addEventListener('change', preview);
    form.elements.namedItem('currentReading').addEventListener('input', preview);
    Forms.bind(form, billUnit);
    Forms.bind(document.getElementById('billAllForm'), billAll);
  }

  return { init, render };
})());
