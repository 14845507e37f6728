'use strict';
// SMS outbox: the queued and sent messages, and releasing the queue.
App.register('sms', (() => {
  function render() {
    const rows = App.list('sms');
    const k = (App.get() && App.get().kpis) || {};
    const queued = Fmt.num(k.pendingSmsCount);
    document.getElementById('smsQueued').textContent = Fmt.count(queued);
    document.getElementById('smsSent').textContent = Fmt.count(rows.filter((m) => m.status === 'SENT').length);
    const button = document.getElementById('smsRelease');
    if (button.dataset.busy !== '1') button.disabled = queued === 0;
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

  function init() {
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
