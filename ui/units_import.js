'use strict';
// Units from a file: check it on the server, show what each row would do, then save on confirmation.
const UnitsImport = (() => {
  let checkedText = null; // the file text the preview was made from; confirmation sends exactly this

  const actions = {
    new: () => Dom.pill('New', 'ok'),
    update: () => Dom.pill('Update', 'muted'),
    refused: () => Dom.pill('Refused', 'warn'),
  };

  function readFile(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result || ''));
      reader.onerror = () => reject(new Api.Refusal(`The file ${file.name} could not be read.`));
      reader.readAsText(file);
    });
  }

  function reset() {
    checkedText = null;
    document.getElementById('uiPreview').hidden = true;
    document.getElementById('uiRows').replaceChildren();
    document.getElementById('uiNotes').replaceChildren();
    const confirm = document.getElementById('uiConfirm');
    confirm.disabled = true;
    document.getElementById('uiConfirmText').textContent = 'Import';
  }

  function showPreview(reply) {
    const w = App.words();
    document.getElementById('uiNew').textContent = Fmt.count(reply.newCount);
    document.getElementById('uiUpdate').textContent = Fmt.count(reply.updateCount);
    document.getElementById('uiRefused').textContent = Fmt.count(reply.refusedCount);
    document.getElementById('uiNotes').replaceChildren(...(reply.notes || []).map((n) => Dom.h('li', { text: n })));
    const columns = [
      { label: 'Line', num: true, cell: (r) => String(r.line) },
      { label: 'Code', primary: true, cell: (r) => Dom.h('strong', { class: 'code', text: r.unitCode || '—' }) },
      { label: 'Result', cell: (r) => (actions[r.action] || actions.refused)() },
      { label: 'Tenant', cell: (r) => Dom.h('span', { class: 'stack-tight' }, Dom.h('span', { text: r.tenantName || '—' }),
        r.tenantPhone ? Dom.h('span', { class: 'muted small', text: Fmt.phone(r.tenantPhone) }) : null) },
      { label: 'Rent', num: true, cell: (r) => (r.action === 'refused' ? '' : Fmt.kes(r.monthlyRent)) },
      { label: 'Reason', cell: (r) => Dom.h('span', { class: 'bad-text', text: r.reason || '' }) },
    ];
    document.getElementById('uiRows').replaceChildren(Dom.table(columns, reply.rows || [], {
      compact: true, empty: 'The file has a header row but no rows.', rowClass: (r) => (r.action === 'refused' ? 'is-refused' : ''),
    }));
    document.getElementById('uiPreview').hidden = false;
    const accepted = reply.newCount + reply.updateCount;
    const confirm = document.getElementById('uiConfirm');
    confirm.disabled = accepted === 0;
    document.getElementById('uiConfirmText').textContent = `Import ${accepted} ${accepted === 1 ? w.unitSingular.toLowerCase() : w.unitPlural.toLowerCase()}`;
  }

  async function check(form) {
    reset();
    const input = document.getElementById('uiFile');
    const file = input.files && input.files[0];
    if (!file) throw new Api.Refusal('Choose the CSV file first.');
    const text = await readFile(file);
    const reply = await Api.post('/api/units-import-check', { csvText: text });
    checkedText = text;
    showPreview(reply);
  }

  async function confirm(button) {
    const form = document.getElementById('unitImportForm');
    await Forms.run(button, form.querySelector('.form-error'), async () => {
      if (checkedText === null) throw new Api.Refusal('Check the file first.');
      const reply = await Api.post('/api/units-import', { csvText: checkedText });
      const w = App.words();
      document.getElementById('unitImportDialog').close();
      Dom.toast(`${reply.written} ${reply.written === 1 ? w.unitSingular.toLowerCase() : w.unitPlural.toLowerCase()} saved: ${reply.newCount} new, ${reply.updateCount} updated.`);
      await App.refresh();
    });
  }

  async function template(button) {
    const note = document.getElementById('uiTemplatePath');
    const form = document.getElementById('unitImportForm');
    await Forms.run(button, form.querySelector('.form-error'), async () => {
      const reply = await Api.bare('/api/units-template');
      Dom.download(reply.csvText, 'units_import_template.csv');
      note.textContent = `Template downloaded, and written on this computer to ${reply.csvPath}`;
      note.hidden = false;
    });
  }

  function open() {
    const form = document.getElementById('unitImportForm');
    form.reset();
    reset();
    Forms.say(form.querySelector('.form-error'), '');
    document.getElementById('uiTemplatePath').hidden = true;
    document.getElementById('unitImportDialog').showModal();
    document.getElementById('uiFile').focus();
  }

  function init() {
    const dialog = document.getElementById('unitImportDialog');
    for (const b of dialog.querySelectorAll('[data-close]')) b.addEventListener('click', () => dialog.close());
    document.getElementById('uiFile').addEventListener('change', reset);
    Forms.bind(document.getElementById('unitImportForm'), check);
    const confirmButton = document.getElementById('uiConfirm');
    confirmButton.addEventListener('click', () => confirm(confirmButton));
    const templateButton = document.getElementById('uiTemplate');
    templateButton.addEventListener('click', () => template(templateButton));
  }

  return { init, open };
})();
