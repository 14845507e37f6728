'use strict';
// Dashboard: headline figures, occupancy and badges, the latest receipt and the MRI summary.
App.register('dashboard', (() => {
  function cards(k, w) {
    return [
      { key: 'totalCollectedKES', label: 'Total collected', icon: 'money', tone: 'brand', hero: true,
        note: `${Fmt.count(k.receiptCount)} receipts, deposits and utilities included` },
      { key: 'rentCollectedKES', label: 'Rent collected', icon: 'home', tone: 'blue', note: 'Taxable rent' },
      { key: 'waterGarbageCollectedKES', label: `Water & ${w.serviceLabel}`, icon: 'tint', tone: 'cyan', note: 'Utility pass-through' },
      { key: 'depositCollectedKES', label: 'Deposits collected', icon: 'key', tone: 'slate', note: 'Refundable, not taxed' },
      { key: 'kraMriTaxKES', label: 'KRA 7.5% MRI tax', icon: 'percent', tone: 'violet', note: '7.5% of rent collected' },
      { key: 'netLandlordPayoutKES', label: 'Net payout after tax', icon: 'bank', tone: 'green', note: 'Collected less MRI tax' },
      { key: 'totalArrearsKES', label: 'Arrears owed', icon: 'warning', tone: 'red', note: 'Positive balances' },
      { key: 'totalDepositsHeldKES', label: 'Deposits held', icon: 'shield', tone: 'slate', note: `Across all ${w.unitPlural.toLowerCase()}` },
      { key: 'monthlyExpectedRentKES', label: 'Expected monthly rent', icon: 'calculator', tone: 'blue', note: 'Occupied only' },
      { key: 'totalExpensesKES', label: 'Expenses', icon: 'wrench', tone: 'rose', note: 'Repairs & running costs' },
      { key: 'netLandlordIncomeKES', label: 'Net income', icon: 'chart', tone: 'green', note: 'Collected less expenses' },
    ];
  }

  function renderKpis(k) {
    const grid = document.getElementById('kpiGrid');
    const nodes = cards(k, App.words()).map((c) => Dom.h('div', {
      class: `kpi kpi-${c.tone}${c.hero ? ' kpi-hero' : ''}`, dataset: { kpi: c.key },
    },
    Dom.h('div', { class: 'kpi-top' }, Dom.h('span', { class: 'kpi-label', text: c.label }), Dom.icon(c.icon, 'kpi-icon')),
    Dom.h('div', { class: 'kpi-value', text: Fmt.kes(k[c.key]) }),
    Dom.h('div', { class: 'kpi-note', text: c.note })));
    grid.replaceChildren(...nodes);
  }

  function safeColour(text) {
    const t = String(text || '').trim();
    return /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(t) ? t : '#64748b';
  }

  function renderProgress(p, k) {
    const pct = Math.max(0, Math.min(100, Fmt.num(p.occupancyPct)));
    document.getElementById('occTitle').textContent = p.occupancyTitle || '';
    document.getElementById('occFill').style.width = pct + '%';
    const bar = document.getElementById('occBar');
    bar.setAttribute('aria-valuenow', String(Math.round(pct)));
    bar.setAttribute('aria-valuetext', `${pct.toFixed(1)}% occupied`);
    const w = App.words();
    document.getElementById('occDetail').textContent = Fmt.num(k.totalUnits) > 0
      ? `${pct.toFixed(1)}% · ${Fmt.count(k.occupiedUnits)} occupied, ${Fmt.count(k.vacantUnits)} vacant of ${Fmt.count(k.totalUnits)} ${w.unitPlural.toLowerCase()}`
      : `Register your ${w.unitPlural.toLowerCase()} to start billing and receipting.`;

    const list = document.getElementById('badgeList');
    const badges = Array.isArray(p.badges) ? p.badges : [];
    list.replaceChildren(...badges.map((b) => {
      const unlocked = b.unlocked === true;
      return Dom.h('li', { class: 'badge' + (unlocked ? ' is-unlocked' : ' is-locked'), dataset: { badge: b.id } },
        Dom.h('span', { class: 'badge-icon', style: unlocked ? { background: safeColour(b.color) } : {} },
          Dom.icon(unlocked ? b.icon : 'lock')),
        Dom.h('span', { class: 'badge-text' },
          Dom.h('strong', { text: b.title }),
          Dom.h('span', { class: 'badge-desc', text: b.desc }),
          Dom.h('span', { class: 'badge-state', text: unlocked ? 'Unlocked' : 'Locked' })));
    }));
  }

  function render(state) {
    const k = state.kpis || {};
    renderKpis(k);
    renderProgress(state.progress || {}, k);
    const latest = state.latestReceiptHTML || '';
    const receipts = App.list('receipts');
    const title = receipts.length ? 'Receipt ' + receipts[0].receiptNo : 'Latest receipt';
    Docs.show(document.getElementById('latestReceipt'), latest, 'receipt', title,
      'No receipt yet. Payments you record appear here, ready to print.');
    // Kept off screen only so that "80 mm" can print it; keyboard users need not pass through it.
    const roll = Docs.show(document.getElementById('latestThermal'), state.latestThermal || '', 'thermal', title + ' (80 mm)');
    if (roll) roll.tabIndex = -1;
    document.getElementById('latestActions').hidden = !latest;
    Docs.show(document.getElementById('summaryReport'), state.defaultReportHTML || '', 'report',
      'Landlord MRI summary', 'The summary report appears once the ledger is loaded.');
  }

  function init() {
    document.getElementById('latestPrintA4').addEventListener('click', () => Docs.print(document.getElementById('latestReceipt')));
    document.getElementById('latestPrint80').addEventListener('click', () => Docs.print(document.getElementById('latestThermal')));
    document.getElementById('summaryPrint').addEventListener('click', () => Docs.print(document.getElementById('summaryReport')));
  }

  return { init, render };
})());
