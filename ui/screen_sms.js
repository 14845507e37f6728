'use strict';
// SMS outbox: the queued and sent messages, sending the queue through the SMS path set up under
// Integrations, and marking it all as sent without sending.
App.register('sms', (() => {
  function render() {
    const rows = App.list('sms');
    const k = (App.get() && App.get().kpis) || {};
    const queued = Fmt.num(k.pendingSmsCount);
    document.getElementById('smsQueued').textContent = Fmt.count(queued);
    document.getElementById('smsSent').textContent = Fmt.count(rows.filter((m) => m.status === 'SENT').length);
    for (const button of [document.getElementById('smsRelease'), document.getElementById('smsSendNow')]) {
      if (button.dataset.busy !== '1') button.disabled = queued === 0;
    }
    const w = App.words();
    const columns = [
      { label: 'Status', cell: (m) => (m.status === 'QUEUED' ? Dom.pill('Queued', 'warn') : Dom.pill('Sent', 'ok')) },
      { label: 'To', primary: true, cell: (m) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Fmt.phone(m.phone) }), Dom.h('span', { class: 'muted small', text: `${w.unitSingular} ${m.unitCode}` })) },
      { label: 'Kind', cell: (m) => (m.category === 'BILL' ? 'Bill statement' : m.category === 'RECEIPT' ? 'Payment thank-you' : m.category) },
      { label: 'Message', className: 'cell-message', cell: (m) => m.message },
      { label: 'Queued at', cell: (m) => m.createdAt },
    ];
    document.getElementById('smsList').replaceChildren(Dom.table(columns, rows, {
      empty: 'No messages yet. Bills and receipts for tenants with a phone number queue a message here.', emptyIcon: 'envelope',
    }));
  }

  // One line per message tried: sent, or the provider's reason it stays queued.
  function showResults(results) {
    const list = document.getElementById('smsSendResults');
    const rows = Array.isArray(results) ? results.filter((r) => r && typeof r === 'object') : [];
    list.replaceChildren(...rows.map((r) => Dom.h('li', { class: r.sent === true ? 'is-sent' : 'is-failed' },
      r.sent === true ? Dom.pill('Sent', 'ok') : Dom.pill('Still queued', 'warn'),
      Dom.h('span', { text: ` ${Fmt.phone(String(r.recipient ?? ''))} (${String(r.unitCode ?? '')})` }),
      r.sent === true ? null : Dom.h('span', { class: 'muted small', text: ' ' + String(r.error ?? '') }))));
    list.hidden = rows.length === 0;
  }

  function init() {
    const sendNow = document.getElementById('smsSendNow');
    sendNow.addEventListener('click', () => Forms.run(sendNow, document.getElementById('smsError'), async () => {
      const reply = await Api.bare('/api/send-outbox');
      showResults(reply.results);
      await App.refresh();
      return typeof reply.message === 'string' ? reply.message : 'Queued messages sent.';
    }, document.getElementById('smsOk')).then(render));
    const button = document.getElementById('smsRelease');
    button.addEventListener('click', () => Forms.run(button, document.getElementById('smsError'), async () => {
      const reply = await Api.bare('/api/dispatch-sms');
      await App.refresh();
      const n = Fmt.num(reply.dispatched);
      return n === 0 ? 'There were no queued messages to release.' : `${n} ${n === 1 ? 'message' : 'messages'} released.`;
    }, document.getElementById('smsOk')).then(render));
  }

  return { init, render };
})());
