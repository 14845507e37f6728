// The team room page's three files, kept in the program so a self-hosted server needs nothing
// beside its executable.

#include "suite_server/room_page.h"

namespace kodiva::suite_host {

std::string_view RoomPageHtml() {
  // The view points into a string literal, so it stays valid for the life of the program and has
  // no owner to free it. The script tag comes last in the body because the script looks up
  // elements as soon as it runs; in the head it would find none of them. With novalidate the
  // browser does not enforce required on submit, so the messages come from the script's own
  // checks. kRoomPagePolicy allows scripts and styles from 'self' only, so an inline style or
  // event handler added here would be blocked, while the data: icon passes under img-src.
  return R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Team room</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="/rooms/assets/room.css">
</head>
<body>
<header class="top"><h1 id="title">Team room</h1><p id="subtitle" class="muted"></p></header>
<main>
  <form id="unlock" class="card" novalidate>
    <h2>Open the team room</h2>
    <label for="passkey">Room password</label>
    <input id="passkey" name="passkey" type="password" autocomplete="current-password" required>
    <p class="error" role="alert" hidden></p>
    <button type="submit">Open</button>
  </form>
  <div id="room" hidden>
    <section class="card"><h2>Today</h2><dl id="figures" class="figures"></dl><p id="updated" class="muted small"></p></section>
    <section class="card"><h2>Record</h2>
      <div class="tabs" role="tablist">
        <button type="button" role="tab" data-form="payment" aria-selected="true">Payment</button>
        <button type="button" role="tab" data-form="meter" aria-selected="false">Meter reading</button>
        <button type="button" role="tab" data-form="expense" aria-selected="false">Expense</button>
      </div>
      <form id="payment" class="entry" novalidate>
        <label for="payUnit">Unit</label><select id="payUnit" name="unit" class="units" required></select>
        <label for="payMode">Paid by</label>
        <select id="payMode" name="mode"><option value="M-Pesa">M-Pesa</option><option value="Cash">Cash</option></select>
        <label for="payCode">M-Pesa code</label><input id="payCode" name="code" autocapitalize="characters" maxlength="20">
        <label for="payAmount">Amount (KES)</label><input id="payAmount" name="amount" inputmode="decimal" required>
        <p class="error" role="alert" hidden></p><button type="submit">Queue payment</button>
      </form>
      <form id="meter" class="entry" novalidate hidden>
        <label for="meterUnit">Unit</label><select id="meterUnit" name="unit" class="units" required></select>
        <label for="meterMonth">Month</label><input id="meterMonth" name="month" type="month" required>
        <label for="meterReading">Meter reading</label><input id="meterReading" name="reading" inputmode="decimal" required>
        <p class="error" role="alert" hidden></p><button type="submit">Queue reading</button>
      </form>
      <form id="expense" class="entry" novalidate hidden>
        <label for="expPayee">Paid to</label><input id="expPayee" name="payee" maxlength="120" required>
        <label for="expCategory">Category</label><input id="expCategory" name="category" maxlength="60" value="Repairs">
        <label for="expUnit">Unit (optional)</label><select id="expUnit" name="unit" class="units optional"></select>
        <label for="expAmount">Amount (KES)</label><input id="expAmount" name="amount" inputmode="decimal" required>
        <p class="error" role="alert" hidden></p><button type="submit">Queue expense</button>
      </form>
    </section>
    <section class="card"><h2>Sent to the office</h2><ul id="queue" class="list"></ul></section>
    <section class="card"><h2>Units</h2><ul id="units" class="list"></ul></section>
    <section class="card"><h2>Recent receipts</h2><ul id="receipts" class="list"></ul></section>
  </div>
</main>
<script src="/rooms/assets/room.js"></script>
</body>
</html>
)HTML";
}

// The sheet hangs on names made elsewhere. The script builds the class status-${a.status} from the
// words ActionStatus returns (waiting, delivered, applied, refused, skipped), so a new status
// needs a rule here and a text in the script's statusText. The selected tab is styled by its
// aria-selected attribute, which showForm sets, and not by a class. The script shows and hides
// parts with the hidden attribute, which works through the browser's default display: none. A
// display rule on .card, .entry, .error or #room would override that and show the hidden parts.
std::string_view RoomPageStyle() {
  // Border-box sizing lets the full-width inputs keep their padding: at 100% width, 10px padding
  // and a 1px border on each side would otherwise stick out by 22px. The .top .muted rule wins
  // over the later plain .muted because two classes outweigh one, which keeps the subtitle light
  // on the dark header. The four boxes from drawFigures fall into the two equal columns as two
  // rows of two. In the lists, long text in .what may break anywhere, while .amount and .status
  // stay on one line, so a long tenant name wraps instead of pushing the figure off a narrow
  // screen.
  return R"CSS(* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.45 system-ui, sans-serif; background: #f1f5f9; color: #0f172a; }
.top { background: #0f172a; color: #fff; padding: 14px 16px; }
.top h1 { margin: 0; font-size: 1.2rem; }
.top .muted { color: #cbd5e1; margin: 2px 0 0; }
main { max-width: 640px; margin: 0 auto; padding: 12px; }
.card { background: #fff; border: 1px solid #e2e8f0; border-radius: 12px; padding: 14px; margin-bottom: 12px; }
.card h2 { margin: 0 0 10px; font-size: 1.05rem; }
label { display: block; font-weight: 600; font-size: .9rem; margin: 10px 0 4px; }
input, select { width: 100%; padding: 10px; font: inherit; border: 1px solid #cbd5e1; border-radius: 8px; background: #fff; }
button { margin-top: 12px; padding: 10px 16px; font: inherit; font-weight: 700; border: 0; border-radius: 8px; background: #1d4ed8; color: #fff; }
button[disabled] { opacity: .6; }
.tabs { display: flex; flex-wrap: wrap; gap: 6px; }
.tabs button { margin: 0; background: #e2e8f0; color: #0f172a; padding: 8px 12px; white-space: nowrap; }
.tabs button[aria-selected="true"] { background: #1d4ed8; color: #fff; }
.error { color: #b91c1c; font-weight: 600; margin: 8px 0 0; }
.muted { color: #64748b; }
.small { font-size: .85rem; }
.figures { display: grid; grid-template-columns: 1fr 1fr; gap: 8px; margin: 0; }
.figures div { background: #f8fafc; border-radius: 8px; padding: 8px; }
.figures dt { font-size: .8rem; color: #64748b; }
.figures dd { margin: 0; font-weight: 700; overflow-wrap: anywhere; }
.list { list-style: none; margin: 0; padding: 0; }
.list li { display: flex; justify-content: space-between; gap: 10px; padding: 8px 0; border-top: 1px solid #f1f5f9; }
.list li:first-child { border-top: 0; }
.list .what { min-width: 0; overflow-wrap: anywhere; }
.list .amount { font-weight: 700; white-space: nowrap; }
.status { font-size: .8rem; font-weight: 700; border-radius: 999px; padding: 2px 8px; white-space: nowrap; align-self: start; }
.status-waiting { background: #fef3c7; color: #92400e; }
.status-applied { background: #dcfce7; color: #166534; }
.status-refused, .status-skipped { background: #fee2e2; color: #991b1b; }
.status-delivered { background: #e0f2fe; color: #075985; }
.arrears { color: #b91c1c; }
)CSS";
}

// The script takes the room from the address: /rooms/ab12 gives the code AB12, and without an app
// parameter its calls go to /api/suite/kodiva/rooms/AB12/. Each call posts the passkey in its JSON
// body. The passkey goes into sessionStorage only after open() has succeeded, under a key holding
// app and code, so rooms in one tab do not mix; a stored one that fails on load is removed. The
// variable room holds the last reply and the draw functions read from it. Once a room is open, a
// timer fetches it again each 30 seconds, replaces it whole and redraws; a failed refresh leaves
// the old figures showing.
std::string_view RoomPageScript() {
  // Each entries function either throws a message for the form or returns the action to queue.
  // Number('') is 0, so a blank amount fails the > 0 test, but a reading may be 0 and needs its
  // own blank check. An amount typed as 1,500 becomes NaN and is refused. The busy mark is set
  // after these checks and before the await, so a second tap cannot queue the entry twice.
  // drawUnits saves and restores the selected unit because each refresh rebuilds the options. The
  // optional select's dash matches no unit id, so unitCode gives empty text. Balances up to 0.009
  // are not coloured as arrears.
  return R"JS('use strict';
// The team room on a phone: the office's last pushed figures, and entries queued for the office
// computer, each shown as waiting until a sync applies it. Every server text goes in as text.
(() => {
  const code = decodeURIComponent(location.pathname.split('/').filter(Boolean)[1] || '').toUpperCase();
  const app = new URLSearchParams(location.search).get('app') || 'kodiva';
  const base = `/api/suite/${encodeURIComponent(app)}/rooms/${encodeURIComponent(code)}/`;
  const keyName = `room.${app}.${code}`;
  const statusText = {
    waiting: 'Waiting for the office computer', delivered: 'Delivered to the office', applied: 'Applied',
    refused: 'Refused', skipped: 'Not applied',
  };
  let passkey = sessionStorage.getItem(keyName) || '';
  let room = null;

  const $ = (id) => document.getElementById(id);
  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = String(text);
    return node;
  }
  function kes(value) {
    const n = Number(value) || 0;
    return 'KES ' + n.toLocaleString('en-KE', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  }
  function say(form, text) {
    const box = form.querySelector('.error');
    box.textContent = text || '';
    box.hidden = !text;
  }

  async function call(route, body) {
    const response = await fetch(base + route, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ passkey, ...body }),
    });
    let data = null;
    try { data = await response.json(); } catch (err) { data = null; }
    if (!response.ok || !data || data.ok !== true) {
      const error = new Error(data && typeof data.error === 'string' ? data.error : 'The team room did not answer.');
      error.status = response.status;
      throw error;
    }
    return data;
  }

  function drawFigures(state) {
    const k = (state && state.kpis) || {};
    const rows = [
      ['Collected', kes(k.totalCollectedKES)], ['Arrears', kes(k.totalArrearsKES)],
      ['Occupied units', `${Number(k.occupiedUnits) || 0} of ${Number(k.totalUnits) || 0}`],
      ['Receipts', Number(k.receiptCount) || 0],
    ];
    $('figures').replaceChildren(...rows.map(([label, value]) => {
      const box = el('div');
      box.append(el('dt', '', label), el('dd', '', value));
      return box;
    }));
    const name = state && state.settings && state.settings.propertyName;
    $('subtitle').textContent = name ? String(name) : `Room ${code}`;
    const sent = room.updatedAt ? new Date(room.updatedAt) : null;
    $('updated').textContent = sent && !Number.isNaN(sent.getTime())
      ? `Last sent by the office: ${sent.toLocaleString('en-KE')}` : '';
  }

  function units(state) {
    return Array.isArray(state && state.units) ? state.units.filter((u) => u && typeof u === 'object') : [];
  }

  function drawUnits(state) {
    const list = units(state);
    $('units').replaceChildren(...list.map((u) => {
      const li = el('li');
      const what = el('span', 'what', `${u.unitCode || ''} · ${u.tenantName || 'Vacant'}`);
      const balance = Number(u.balanceKES) || 0;
      li.append(what, el('span', 'amount' + (balance > 0.009 ? ' arrears' : ''), kes(balance)));
      return li;
    }));
    for (const select of document.querySelectorAll('select.units')) {
      const keep = select.value;
      const options = list.map((u) => {
        const option = el('option', '', String(u.unitCode || ''));
        option.value = String(u.id);
        return option;
      });
      if (select.classList.contains('optional')) options.unshift(el('option', '', '—'));
      select.replaceChildren(...options);
      if (keep) select.value = keep;
    }
  }

  function drawReceipts(state) {
    const list = Array.isArray(state && state.receipts) ? state.receipts.slice(0, 10) : [];
    $('receipts').replaceChildren(...list.filter((r) => r && typeof r === 'object').map((r) => {
      const li = el('li');
      li.append(el('span', 'what', `${r.receiptNo || ''} · ${r.unitCode || ''} · ${r.paymentMode || ''}`),
        el('span', 'amount', kes(r.totalPaidKES)));
      return li;
    }));
  }

  function drawQueue() {
    const actions = Array.isArray(room.actions) ? room.actions.slice().reverse() : [];
    $('queue').replaceChildren(...actions.map((a) => {
      const li = el('li');
      li.dataset.id = String(a.id);
      const what = el('span', 'what', a.label || a.path);
      if (a.error) what.append(el('span', 'muted small', ` — ${a.error}`));
      li.append(what, el('span', `status status-${a.status}`, statusText[a.status] || a.status));
      return li;
    }));
  }

  function draw() {
    drawFigures(room.state);
    drawUnits(room.state);
    drawReceipts(room.state);
    drawQueue();
  }

  async function open() {
    room = await call('open', {});
    sessionStorage.setItem(keyName, passkey);
    $('unlock').hidden = true;
    $('room').hidden = false;
    draw();
  }

  function unitCode(id) {
    const unit = units(room.state).find((u) => String(u.id) === String(id));
    return unit ? unit.unitCode : '';
  }

  const entries = {
    payment(f) {
      const amount = Number(f.amount.value);
      if (!(amount > 0)) throw new Error('Enter the amount paid.');
      if (f.mode.value === 'M-Pesa' && !f.code.value.trim()) throw new Error('Enter the M-Pesa code.');
      return { path: '/api/receipt', label: `Payment ${unitCode(f.unit.value)} ${kes(amount)}`,
        body: { unitID: Number(f.unit.value), paymentMode: f.mode.value, mpesaCode: f.code.value.trim().toUpperCase(),
          rentKES: amount } };
    },
    meter(f) {
      const reading = Number(f.reading.value);
      if (!f.month.value || !(reading >= 0) || f.reading.value.trim() === '') throw new Error('Enter the month and the reading.');
      return { path: '/api/bill-unit', label: `Meter reading ${unitCode(f.unit.value)} ${reading}`,
        body: { unitID: Number(f.unit.value), billingMonth: f.month.value, currentReading: reading } };
    },
    expense(f) {
      const amount = Number(f.amount.value);
      if (!f.payee.value.trim() || !(amount > 0)) throw new Error('Enter who was paid and the amount.');
      return { path: '/api/zidi-expense', label: `Expense ${f.payee.value.trim()} ${kes(amount)}`,
        body: { amountKES: amount, payee: f.payee.value.trim(), category: f.category.value.trim() || 'Other',
          houseCode: unitCode(f.unit.value) } };
    },
  };

  function bindEntry(form) {
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      if (form.dataset.busy) return;
      const button = form.querySelector('button');
      say(form, '');
      let action;
      try { action = entries[form.id](form.elements); } catch (err) { say(form, err.message); return; }
      form.dataset.busy = '1';
      button.disabled = true;
      try {
        const reply = await call('queue', { action });
        room.actions = (room.actions || []).concat([reply.action]);
        drawQueue();
        form.reset();
      } catch (err) {
        say(form, err.message);
      } finally {
        delete form.dataset.busy;
        button.disabled = false;
      }
    });
  }

  function showForm(name) {
    for (const tab of document.querySelectorAll('.tabs button')) tab.setAttribute('aria-selected', String(tab.dataset.form === name));
    for (const form of document.querySelectorAll('form.entry')) form.hidden = form.id !== name;
  }

  $('title').textContent = `Team room ${code}`;
  for (const tab of document.querySelectorAll('.tabs button')) tab.addEventListener('click', () => showForm(tab.dataset.form));
  for (const form of document.querySelectorAll('form.entry')) bindEntry(form);
  $('unlock').addEventListener('submit', async (event) => {
    event.preventDefault();
    const form = event.currentTarget;
    if (form.dataset.busy) return;
    form.dataset.busy = '1';
    passkey = $('passkey').value.trim();
    say(form, '');
    try { await open(); } catch (err) { say(form, err.message); } finally { delete form.dataset.busy; }
  });
  if (passkey) open().catch(() => { passkey = ''; sessionStorage.removeItem(keyName); });
  setInterval(() => { if (room && passkey) call('open', {}).then((next) => { room = next; draw(); }).catch(() => {}); }, 30000);
})();
)JS";
}

}  // namespace kodiva::suite_host
