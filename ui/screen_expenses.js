'use strict';
// Expenses: money spent on the property.
App.register('expenses', (() => {
  function render() {
    const w = App.words();
    Dom.fillUnitSelect(document.getElementById('exHouse'), App.units(), {
      placeholder: `Whole property (no single ${w.unitSingular.toLowerCase()})`, valueFor: (u) => u.unitCode,
    });
    const rows = App.list('zidiExpenses');
    const k = (App.get() && App.get().kpis) || {};
    document.getElementById('exTotal').textContent = 'Total ' + Fmt.kes(k.totalExpensesKES);
    const columns = [
      { label: 'Date', cell: (e) => e.expenseDate },
      { label: 'Category', primary: true, cell: (e) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: e.category }), e.notes ? Dom.h('span', { class: 'muted small', text: e.notes }) : null) },
      { label: w.unitSingular, cell: (e) => e.houseCode || Dom.h('span', { class: 'muted', text: 'Whole property' }) },
      { label: 'Payee', cell: (e) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('span', { text: e.payee }), Dom.h('span', { class: 'muted small', text: e.paymentMode })) },
      { label: 'Amount', num: true, cell: (e) => Dom.h('strong', { text: Fmt.kes(e.amountKES) }) },
    ];
    document.getElementById('expenseList').replaceChildren(Dom.table(columns, rows, {
      empty: 'No expenses recorded yet.', emptyIcon: 'wrench',
    }));
  }

  async function save(form) {
    const body = {
      expenseDate: Forms.value(form, 'expenseDate'),
      category: Forms.value(form, 'category'),
      houseCode: Forms.value(form, 'houseCode'),
      payee: Forms.value(form, 'payee'),
      amountKES: Forms.number(form, 'amountKES'),
      paymentMode: Forms.value(form, 'paymentMode'),
      notes: Forms.value(form, 'notes'),
    };
    await Api.post('/api/zidi-expense', body);
    for (const name of ['amountKES', 'payee', 'notes', 'category']) Forms.set(form, name, '');
    await App.refresh();
    return `Expense of ${Fmt.kes(body.amountKES)} recorded.`;
  }

  function init() {
    document.getElementById('exDate').value = Fmt.today();
    Forms.bind(document.getElementById('expenseForm'), save);
  }

  return { init, render };
})());
