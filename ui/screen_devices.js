'use strict';
// Devices: the printers and GSM modems found by a scan, a test page on any printer, and the
// cash drawer behind the receipt printer.
Suite.register('settings-devices', (() => {
  const errorBox = () => document.getElementById('devError');
  const okBox = () => document.getElementById('devOk');

  function testPageButton(p) {
    const name = Suite.text(p.name);
    const button = Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost', dataset: { needs: 'canCreate' },
      'aria-label': `Print a test page on ${name}` }, Dom.icon('print'), ' Test page');
    button.addEventListener('click', () => Forms.run(button, errorBox(), async () => {
      const reply = await Api.post('/api/kestro/hardware/print', { printerName: name });
      return Suite.text(reply.message) || 'Test page sent.';
    }, okBox()));
    return button;
  }

  function draw(snapshot) {
    const s = snapshot && typeof snapshot === 'object' ? snapshot : {};
    const printers = Array.isArray(s.printers) ? s.printers.filter((p) => p && typeof p === 'object') : [];
    const modems = Array.isArray(s.modems) ? s.modems.filter((m) => m && typeof m === 'object') : [];
    document.getElementById('devScannedAt').textContent = s.scannedAt ? `Last scanned ${Suite.text(s.scannedAt)}.` : 'Not scanned yet.';
    document.getElementById('devPrinters').replaceChildren(Dom.table([
      { label: 'Printer', primary: true, cell: (p) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(p.name) }), p.isDefault === true ? Dom.h('span', { class: 'muted small', text: 'System default' }) : null) },
      { label: 'Connection', cell: (p) => Dom.h('span', { class: 'code', text: Suite.text(p.port) }) },
      { label: 'Status', cell: (p) => Dom.pill(Suite.text(p.status), p.status === 'Ready' ? 'ok' : 'warn') },
      { label: 'Actions', className: 'cell-actions', cell: testPageButton },
    ], printers, { empty: 'No printers found. Connect a printer and scan again.', emptyIcon: 'print' }));
    document.getElementById('devModems').replaceChildren(Dom.table([
      { label: 'Modem', primary: true, cell: (m) => Suite.text(m.model) },
      { label: 'Port', cell: (m) => Dom.h('span', { class: 'code', text: Suite.text(m.port) }) },
      { label: 'IMEI', cell: (m) => Dom.h('span', { class: 'code', text: Suite.text(m.imei) }) },
      { label: 'Status', cell: (m) => Dom.pill(Suite.text(m.status), 'ok') },
    ], modems, { empty: 'No GSM modem answered. Plug in the modem and scan again.', emptyIcon: 'mobile' }));
  }

  // The receipt printer: the one chosen under Integrations, else a detected one named like a roll printer.
  function receiptPrinter(info) {
    const chosen = Suite.text((info.integrations || {}).defaultPrinter).trim();
    if (chosen) return chosen;
    const printers = info.hardware && Array.isArray(info.hardware.printers) ? info.hardware.printers : [];
    const thermal = printers.find((p) => p && /thermal|receipt|pos|80|tm-/i.test(Suite.text(p.name)));
    return thermal ? Suite.text(thermal.name) : '';
  }

  // The receipt screen's "Print 80 mm" gets a twin that sends the text receipt straight to that printer.
  function offerDirectPrint(info) {
    const button = document.getElementById('rcPrintDirect');
    const printer = receiptPrinter(info);
    button.dataset.printer = printer;
    button.replaceChildren(Dom.icon('print'), ` Print on ${printer}`);
    button.hidden = !printer;
  }

  function printReceiptDirect() {
    const button = document.getElementById('rcPrintDirect');
    const content = document.getElementById('rcThermal').dataset.text || '';
    Forms.run(button, null, async () => {
      try {
        const reply = await Api.post('/api/kestro/hardware/print',
          { printerName: button.dataset.printer, title: 'Receipt', content });
        Dom.toast(Suite.text(reply.message) || 'Receipt sent to the printer.');
      } catch (err) {
        Dom.toast(Forms.messageOf(err), 'error');
      }
    });
  }

  function shown() {
    Suite.load().catch((err) => Forms.say(errorBox(), Forms.messageOf(err)));
  }

  function init() {
    Suite.onInfo((info) => {
      draw(info.hardware);
      offerDirectPrint(info);
    });
    document.getElementById('rcPrintDirect').addEventListener('click', printReceiptDirect);
    Suite.load().catch(() => {});
    const scan = document.getElementById('devScan');
    scan.addEventListener('click', () => Forms.run(scan, errorBox(), async () => {
      const snapshot = await Api.bare('/api/kestro/hardware/scan');
      draw(snapshot);
      const n = Array.isArray(snapshot.printers) ? snapshot.printers.length : 0;
      return `Scan finished: ${n} ${n === 1 ? 'printer' : 'printers'} found.`;
    }, okBox()));
    const drawer = document.getElementById('devDrawer');
    drawer.addEventListener('click', () => Forms.run(drawer, errorBox(), async () => {
      const reply = await Api.post('/api/kestro/hardware/cash-drawer', {});
      return Suite.text(reply.message) || 'Cash drawer opened.';
    }, okBox()));
  }

  return { init, shown };
})());
