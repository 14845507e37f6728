'use strict';
// Reports: preview, print and export the official reports.
App.register('reports', (() => {
  let kind = 'summary';
  let ticket = 0;

  const titles = {
    summary: 'Landlord MRI summary',
    rentroll: 'Rent roll',
    water: 'Water schedule',
    unit: 'Tenant statement',
    expenses: 'Expenses and deposit settlements',
    mrischedule: 'MRI filing schedule',
  };

  function request() {
    const body = { kind };
    if (kind === 'unit') body.unitID = Number(document.getElementById('reportUnit').value) || 1;
    if (kind === 'mrischedule') body.year = Number(document.getElementById('reportYear').value) || 0;
    return body;
  }

  async function preview() {
    const mine = ++ticket;
    const slot = document.getElementById('reportPreview');
    const error = document.getElementById('reportError');
    slot.setAttribute('aria-busy', 'true');
    slot.classList.add('is-loading');
    Forms.say(error, '');
    try {
      const reply = await Api.post('/api/report-preview', request());
      if (mine !== ticket) return; // a newer choice is on its way
      Docs.show(slot, reply.reportHTML || '', 'report', titles[kind], 'This report is empty.');
    } catch (err) {
      if (mine === ticket) Forms.say(error, Forms.messageOf(err));
    } finally {
      if (mine === ticket) {
        slot.setAttribute('aria-busy', 'false');
        slot.classList.remove('is-loading');
      }
    }
  }

  function choose(next) {
    kind = next;
    for (const b of document.querySelectorAll('#reportKinds button')) {
      b.setAttribute('aria-pressed', String(b.dataset.kind === kind));
    }
    document.getElementById('reportUnitField').hidden = kind !== 'unit';
    document.getElementById('reportYearField').hidden = kind !== 'mrischedule';
    document.getElementById('reportPaths').hidden = true;
    preview();
  }

  async function exportReport(button) {
    const paths = document.getElementById('reportPaths');
    await Forms.run(button, document.getElementById('reportError'), async () => {
      const reply = await Api.post('/api/export-reports', request());
      paths.replaceChildren(
        Dom.h('strong', { text: 'Exported on this computer:' }),
        Dom.h('span', { class: 'path-line' }, Dom.icon('file'), Dom.h('span', { text: 'Report: ' }), Dom.h('code', { text: reply.htmlPath })),
        Dom.h('span', { class: 'path-line' }, Dom.icon('file'), Dom.h('span', { text: 'Receipts register: ' }), Dom.h('code', { text: reply.csvPath })));
      paths.hidden = false;
    });
  }

  function render() {
    const w = App.words();
    const units = App.units();
    const select = document.getElementById('reportUnit');
    Dom.fillUnitSelect(select, units, units.length ? {} : { placeholder: `No ${w.unitPlural.toLowerCase()} yet` });
    if (App.current() === 'reports') preview();
  }

  function init() {
    for (const b of document.querySelectorAll('#reportKinds button')) {
      b.addEventListener('click', () => choose(b.dataset.kind));
    }
    document.getElementById('reportUnit').addEventListener('change', preview);
    const year = document.getElementById('reportYear');
    year.value = Fmt.today().slice(0, 4);
    year.addEventListener('change', preview);
    document.getElementById('reportPrint').addEventListener('click', () => Docs.print(document.getElementById('reportPreview')));
    const exportButton = document.getElementById('reportExport');
    exportButton.addEventListener('click', () => exportReport(exportButton));
  }

  return { init, render, shown: () => { if (App.get()) preview(); } };
})());
