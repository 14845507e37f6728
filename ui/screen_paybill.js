'use strict';
// Paybill: import a statement, assign the parked payments, fetch the statement template.
App.register('paybill', (() => {
  const templateHeader = 'ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES';

  // The unit code the payer most likely meant, in the ledger's normal form.
  function normalCode(text) {
    let s = String(text || '').trim().toUpperCase();
    for (const prefix of ['HSE ', 'HOUSE ', 'UNIT ']) {
      if (s.startsWith(prefix)) { s = s.slice(prefix.length); break; }
    }
    return s.trim().replace(/ /g, '');
  }

  function guessUnit(row) {
    const units = App.units();
    const code = normalCode(row.accountHint);
    return units.find((u) => code && u.unitCode === code)
      || units.find((u) => row.phone && u.tenantPhone && u.tenantPhone === row.phone);
  }

  function progress(text, fraction) {
    const wrap = document.getElementById('pbProgress');
    const bar = document.getElementById('pbProgressBar');
    wrap.hidden = !text;
    document.getElementById('pbProgressText').textContent = text || '';
    if (fraction === undefined) bar.removeAttribute('value');
    else bar.value = fraction;
  }

  function readFile(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onprogress = (e) => {
        if (e.lengthComputable) progress(`Reading ${file.name}… ${Math.round((e.loaded / e.total) * 100)}%`, e.loaded / e.total);
      };
      reader.onload = () => resolve(String(reader.result || ''));
      reader.onerror = () => reject(new Api.Refusal(`The file ${file.name} could not be read.`));
      reader.readAsText(file);
    });
  }

  async function loadFile() {
    const input = document.getElementById('pbFile');
    const file = input.files && input.files[0];
    if (!file) return;
    const form = document.getElementById('importForm');
    Forms.say(form.querySelector('.form-error'), '');
    try {
      progress(`Reading ${file.name}…`, 0);
      document.getElementById('pbText').value = await readFile(file);
      progress('');
    } catch (err) {
      progress('');
      Forms.say(form.querySelector('.form-error'), Forms.messageOf(err));
    }
  }

  // Asks the server how far the import has come while it runs; a large statement is written
  // in parts, and the server answers between them.
  function watchImport(label) {
    let stopped = false;
    let asking = false;
    const timer = setInterval(async () => {
      if (asking) return;
      asking = true;
      try {
        const p = await Api.bare('/api/import-progress');
        if (!stopped && p.running && p.bytesTotal > 0) {
          const fraction = Math.min(1, p.bytesDone / p.bytesTotal);
          progress(`${label} ${Math.round(fraction * 100)}%`, fraction);
        }
      } catch (err) {
        // The import's own reply says whether it worked; a missed progress reading changes nothing.
      } finally {
        asking = false;
      }
    }, 500);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }

  async function importStatement(form) {
    const input = document.getElementById('pbFile');
    const file = input.files && input.files[0];
    let text = document.getElementById('pbText').value;
    if (!text.trim() && file) text = await readFile(file);
    if (!text.trim()) throw new Api.Refusal('Choose the statement file or paste the statement first.');
    const rows = text.split(/\r\n|\r|\n/).filter((l) => l.trim()).length;
    const label = `Importing ${Fmt.count(rows)} ${rows === 1 ? 'line' : 'lines'}…`;
    progress(label);
    const stopWatching = watchImport(label);
    try {
      let reply;
      try {
        reply = await Api.post('/api/import-paybill', { csvText: text });
      } finally {
        stopWatching();
      }
      document.getElementById('pbMatched').textContent = Fmt.count(reply.matched);
      document.getElementById('pbParked').textContent = Fmt.count(reply.unmatched);
      document.getElementById('pbDupes').textContent = Fmt.count(reply.dupes);
      showSkipped(reply.skippedRows);
      progress('Updating the ledger…');
      document.getElementById('pbText').value = '';
      input.value = '';
      const skipped = Array.isArray(reply.skippedRows) ? `, ${reply.skippedRows.length} not money received` : '';
      Dom.toast(`Statement imported: ${reply.matched} matched, ${reply.unmatched} parked, ${reply.dupes} duplicates${skipped}.`);
      await App.refresh();
    } finally {
      progress('');
    }
  }

  // The portal's statement lists every transaction of the account; those that are not money
  // received are shown with the reason they were left out.
  function showSkipped(rows) {
    const box = document.getElementById('pbSkipped');
    box.hidden = !Array.isArray(rows);
    if (!Array.isArray(rows)) return;
    document.getElementById('pbSkippedTitle').textContent = `Not money received (${rows.length})`;
    const columns = [
      { label: 'Line', num: true, cell: (r) => String(r.line) },
      { label: 'M-Pesa code', primary: true, cell: (r) => Dom.h('span', { class: 'mono', text: r.code }) },
      { label: 'Reason', cell: (r) => r.reason },
    ];
    document.getElementById('pbSkippedList').replaceChildren(Dom.table(columns, rows, {
      compact: true, empty: 'Every transaction in the statement was money received.', emptyIcon: 'checkCircle',
    }));
  }

  async function assign(row, select, button) {
    const w = App.words();
    const err = document.getElementById('pbAssignError');
    const ok = document.getElementById('pbAssignOk');
    await Forms.run(button, err, async () => {
      const unit = App.unitById(select.value);
      const reply = await Api.post('/api/assign-unmatched', { unmatchedID: Number(row.id), unitID: unit ? Number(unit.id) : 0 });
      await App.refresh();
      return `Payment ${row.mpesaCode} receipted to ${w.unitSingular.toLowerCase()} ${reply.unitCode} as ${reply.receiptNo}.`;
    }, ok);
  }

  function render() {
    const w = App.words();
    const units = App.units();
    const columns = [
      { label: 'M-Pesa code', primary: true, cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { class: 'mono', text: r.mpesaCode }), Dom.h('span', { class: 'muted small', text: r.txTime })) },
      { label: 'Payer', cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('span', { text: r.senderName || '—' }), r.phone ? Dom.h('span', { class: 'muted small', text: Fmt.phone(r.phone) }) : null) },
      { label: 'Account typed', cell: (r) => Dom.h('span', { class: 'mono', text: r.accountHint || '—' }) },
      { label: 'Amount', num: true, cell: (r) => Dom.h('strong', { text: Fmt.kes(r.amountKES) }) },
      { label: 'Status', cell: (r) => (r.status === 'OPEN'
        ? Dom.pill('Open', 'warn')
        : Dom.h('span', { class: 'stack-tight' }, Dom.pill('Matched', 'ok'), Dom.h('span', { class: 'mono small', text: r.matchedReceipt || '' }))) },
      { label: `Assign to ${w.unitSingular.toLowerCase()}`, className: 'cell-actions', cell: (r) => {
        if (r.status !== 'OPEN') return '';
        const id = 'assign-' + r.id;
        const select = Dom.h('select', { id, class: 'select-small' });
        Dom.fillUnitSelect(select, units, { placeholder: `Choose…` });
        const guess = guessUnit(r);
        if (guess) select.value = String(guess.id);
        const button = Dom.h('button', { type: 'button', class: 'btn btn-small', 'aria-label': `Assign ${r.mpesaCode}` }, 'Assign');
        button.addEventListener('click', () => assign(r, select, button));
        return Dom.h('span', { class: 'assign' },
          Dom.h('label', { for: id, class: 'sr-only', text: `${w.unitSingular} for payment ${r.mpesaCode}` }), select, button);
      } },
    ];
    const rows = App.list('unmatched');
    document.getElementById('parkedList').replaceChildren(Dom.table(columns, rows, {
      empty: 'No parked payments. Every imported payment found its ' + w.unitSingular.toLowerCase() + '.', emptyIcon: 'checkCircle',
      rowClass: (r) => (r.status === 'OPEN' ? 'is-open' : 'is-done'),
    }));
  }

  async function template(button) {
    const note = document.getElementById('pbTemplatePath');
    await Forms.run(button, note, async () => {
      const reply = await Api.bare('/api/template');
      Dom.download(templateHeader + '\r\n', 'paybill_statement_template.csv');
      note.textContent = `Template downloaded, and written on this computer to ${reply.csvPath}`;
      note.hidden = false;
    });
    if (!note.textContent) note.hidden = true;
  }

  function init() {
    document.getElementById('pbFile').addEventListener('change', loadFile);
    Forms.bind(document.getElementById('importForm'), importStatement);
    const button = document.getElementById('pbTemplate');
    button.addEventListener('click', () => template(button));
  }

  return { init, render };
})());
