'use strict';
// Units: the register of units and tenancies, add and edit, vacate.
App.register('units', (() => {
  let editing = null; // the unit being edited, or null when adding
  let shown = null; // the running figures as the edit dialog showed them

  // Saving a unit replaces its balance, deposit and reading. When the ledger moved on while the
  // dialog was open (a payment taken on the phone) and the landlord left a figure as shown, the
  // current figure is sent instead of the stale one.
  async function currentFigures(form) {
    const fields = [['openingBalance', 'balanceKES'], ['depositHeld', 'depositHeld'], ['openingMeter', 'lastWaterReading']];
    await App.refresh();
    const fresh = App.unitById(editing.id);
    for (const [field, key] of fields) {
      const typed = Forms.value(form, field);
      if (fresh && typed === shown[field] && Fmt.num(fresh[key]) !== Fmt.num(editing[key])) {
        Forms.set(form, field, field === 'openingMeter' ? String(Fmt.num(fresh[key])) : Forms.amountValue(fresh[key]));
      }
    }
  }

  function matches(u, query) {
    if (!query) return true;
    const q = query.toLowerCase();
    return [u.unitCode, u.category, u.tenantName, u.tenantPhone].some((v) => String(v || '').toLowerCase().includes(q));
  }

  function tenantCell(u) {
    if (!u.occupied) return Dom.h('span', { class: 'stack-tight' }, Dom.pill('Vacant', 'muted'),
      u.tenantPhone ? Dom.h('span', { class: 'muted small', text: Fmt.phone(u.tenantPhone) }) : null);
    return Dom.h('span', { class: 'stack-tight' },
      Dom.h('strong', { text: u.tenantName }),
      u.tenantPhone ? Dom.h('span', { class: 'muted small', text: Fmt.phone(u.tenantPhone) }) : null);
  }

  function actions(u) {
    const w = App.words();
    return Dom.h('span', { class: 'row-actions' },
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost', 'aria-label': `Edit ${w.unitSingular} ${u.unitCode}`,
        dataset: { needs: 'canEdit' }, onclick: () => openDialog(u) }, Dom.icon('pencil'), ' Edit'),
      u.occupied ? Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost btn-danger-text', dataset: { needs: 'canEdit' },
        'aria-label': `Vacate ${w.unitSingular} ${u.unitCode}`, onclick: () => askVacate(u) }, Dom.icon('signOut'), ' Vacate') : null);
  }

  function render() {
    const w = App.words();
    const all = App.units();
    const query = document.getElementById('unitSearch').value.trim();
    const rows = all.filter((u) => matches(u, query));
    const occupied = all.filter((u) => u.occupied).length;
    document.getElementById('unitCounts').textContent = all.length
      ? `${all.length} ${all.length === 1 ? w.unitSingular.toLowerCase() : w.unitPlural.toLowerCase()} · ${occupied} occupied · ${all.length - occupied} vacant`
      : '';
    const columns = [
      { label: 'Code', primary: true, cell: (u) => Dom.h('strong', { class: 'code', text: u.unitCode }) },
      { label: 'Category', cell: (u) => u.category },
      { label: 'Tenant', cell: tenantCell },
      { label: 'Rent', num: true, cell: (u) => Fmt.kes(u.monthlyRent) },
      { label: w.serviceLabel, num: true, cell: (u) => Fmt.kes(u.garbageFee) },
      { label: 'Meter (m³)', num: true, cell: (u) => Fmt.reading(u.lastWaterReading) },
      { label: 'Deposit', num: true, cell: (u) => Fmt.kes(u.depositHeld) },
      { label: 'Balance', num: true, cell: (u) => Dom.money(u.balanceKES, { colour: true, balance: true, strong: true }) },
      { label: 'Actions', className: 'cell-actions', cell: actions },
    ];
    const emptyText = all.length
      ? 'No match for your search.'
      : `No ${w.unitPlural.toLowerCase()} yet. Add your first ${w.unitSingular.toLowerCase()} to start billing.`;
    document.getElementById('unitList').replaceChildren(Dom.table(columns, rows, {
      empty: emptyText, emptyIcon: 'home', rowClass: (u) => (u.occupied ? '' : 'is-vacant'),
    }));
  }

  function openDialog(unit) {
    editing = unit || null;
    const w = App.words();
    const form = document.getElementById('unitForm');
    form.reset();
    Forms.say(form.querySelector('.form-error'), '');
    const code = form.elements.namedItem('unitCode');
    document.getElementById('h-unitdialog').textContent = unit ? `Edit ${w.unitSingular} ${unit.unitCode}` : `Add ${w.unitSingular}`;
    document.getElementById('unSubmitText').textContent = unit ? 'Save changes' : `Add ${w.unitSingular}`;
    document.getElementById('unMeterLabel').textContent = unit ? 'Meter reading (m³)' : 'Opening meter reading (m³)';
    document.getElementById('unBalanceLabel').textContent = unit ? 'Balance (KES)' : 'Opening balance (KES)';
    document.getElementById('unHint').textContent = unit
      ? 'The balance, deposit and meter reading are saved as shown here. A positive balance is arrears owed; a negative one is credit.'
      : 'A positive balance is arrears owed; a negative one is rent paid in advance.';
    code.readOnly = !!unit;
    if (unit) {
      Forms.set(form, 'unitCode', unit.unitCode);
      Forms.set(form, 'category', unit.category);
      Forms.set(form, 'monthlyRent', Forms.amountValue(unit.monthlyRent));
      Forms.set(form, 'garbageFee', Forms.amountValue(unit.garbageFee));
      Forms.set(form, 'tenantName', unit.tenantName);
      Forms.set(form, 'tenantPhone', unit.tenantPhone);
      Forms.set(form, 'openingMeter', String(Fmt.num(unit.lastWaterReading)));
      Forms.set(form, 'depositHeld', Forms.amountValue(unit.depositHeld));
      Forms.set(form, 'openingBalance', Forms.amountValue(unit.balanceKES));
      shown = {
        openingBalance: Forms.value(form, 'openingBalance'),
        depositHeld: Forms.value(form, 'depositHeld'),
        openingMeter: Forms.value(form, 'openingMeter'),
      };
    }
    document.getElementById('unitDialog').showModal();
    (unit ? form.elements.namedItem('tenantName') : code).focus();
  }

  async function save(form) {
    if (editing) await currentFigures(form);
    const body = {
      unitCode: Forms.value(form, 'unitCode'),
      category: Forms.value(form, 'category'),
      monthlyRent: Forms.number(form, 'monthlyRent'),
      garbageFee: Forms.number(form, 'garbageFee'),
      openingMeter: Forms.number(form, 'openingMeter'),
      tenantName: Forms.value(form, 'tenantName'),
      tenantPhone: Forms.value(form, 'tenantPhone'),
      depositHeld: Forms.number(form, 'depositHeld'),
      openingBalance: Forms.number(form, 'openingBalance'),
    };
    await Api.post('/api/unit', body);
    document.getElementById('unitDialog').close();
    const w = App.words();
    Dom.toast(editing ? `${w.unitSingular} ${editing.unitCode} saved.` : `${w.unitSingular} added.`);
    await App.refresh();
  }

  function askVacate(u) {
    const w = App.words();
    Confirm.ask({
      title: `Vacate ${w.unitSingular} ${u.unitCode}?`,
      text: `${u.tenantName || 'The tenant'} will be removed from ${w.unitSingular.toLowerCase()} ${u.unitCode}. `
        + `The balance of ${Fmt.kes(u.balanceKES)} and the deposit of ${Fmt.kes(u.depositHeld)} will be cleared to zero without a record. `
        + 'To account for them, settle the deposit first.',
      okText: 'Vacate',
      action: async () => {
        await Api.post('/api/vacate', { unitID: Number(u.id) });
        Dom.toast(`${w.unitSingular} ${u.unitCode} is now vacant.`);
        await App.refresh();
      },
    });
  }

  function init() {
    Confirm.init();
    document.getElementById('unitAdd').addEventListener('click', () => openDialog(null));
    UnitsImport.init();
    document.getElementById('unitImport').addEventListener('click', () => UnitsImport.open());
    document.getElementById('unitSearch').addEventListener('input', render);
    const dialog = document.getElementById('unitDialog');
    for (const b of dialog.querySelectorAll('[data-close]')) b.addEventListener('click', () => dialog.close());
    Forms.bind(document.getElementById('unitForm'), save);
  }

  return { init, render, openDialog };
})());
