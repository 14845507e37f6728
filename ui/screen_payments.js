'use strict';
// Take a payment under Settings: ask a tenant to pay through the landlord's own Paystack account (an
// M-Pesa prompt on the phone, or a checkout link also shown as a QR code) or PayPal account, watch
// the payment, then record it as a receipt. The server confirms the payment with the service itself
// before it records anything, and takes the amount from the service, not from this page.
Suite.register('settings-payments', (() => {
  const watchEveryMs = 6000;
  const watchLimit = 50;  // about five minutes of automatic checks
  const texts = {
    chooseUnit: 'Please choose who the payment is for.',
    paid: 'Paid',
    checking: 'Waiting for the customer',
    recorded: (no, total) => `Receipt ${no} recorded: ${total}.`,
  };
  let payment = null;  // { gateway, reference, unitId, amountKes, paid, status, receiptNo }
  let timer = null;
  let checks = 0;

  const form = () => document.getElementById('paymentForm');
  const method = () => Forms.value(form(), 'method');
  const selectedUnit = () => App.unitById(document.getElementById('pyUnit').value);

  function showMethod() {
    const m = method();
    for (const el of Dom.$$('[data-for]', form())) el.hidden = !el.dataset.for.split(' ').includes(m);
  }

  function drawBalance(unit) {
    const box = document.getElementById('pyBalance');
    if (!unit) {
      box.replaceChildren();
      return;
    }
    box.replaceChildren(
      Dom.h('span', { class: 'muted', text: (unit.occupied ? unit.tenantName : 'Vacant') + ' · ' }),
      Dom.h('span', { text: 'Balance: ' }),
      Dom.money(unit.balanceKES, { colour: true, balance: true, strong: true }));
  }

  // A newly chosen unit's balance fills the amount, and its tenant's phone the prompt's number.
  function fillFromUnit() {
    const unit = selectedUnit();
    drawBalance(unit);
    if (!unit) return;
    const owed = Fmt.num(unit.balanceKES);
    Forms.set(form(), 'amount', owed > 0.009 ? Forms.amountValue(owed) : '');
    Forms.set(form(), 'phone', Suite.text(unit.tenantPhone));
  }

  function drawStatus() {
    const pill = document.getElementById('pyStatus');
    pill.textContent = payment.receiptNo ? `Receipt ${payment.receiptNo}` : payment.paid ? texts.paid
      : payment.status || texts.checking;
    pill.className = 'pill' + (payment.paid ? ' pill-ok' : '');
    document.getElementById('pyRecord').disabled = !payment.paid || Boolean(payment.receiptNo);
  }

  function showPayment(message, link) {
    document.getElementById('paymentWatch').hidden = false;
    document.getElementById('pyReference').textContent = payment.reference;
    document.getElementById('pyMessage').textContent = message;
    const url = Suite.isWebUrl(link) ? link.trim() : '';
    const anchor = document.getElementById('pyLink');
    anchor.textContent = url;
    anchor.href = url || '#';
    document.getElementById('pyLinkBox').hidden = !url;
    try {
      Suite.drawQr(document.getElementById('pyQr'), url);
    } catch (err) {
      Suite.drawQr(document.getElementById('pyQr'), '');  // a link too long for a code is still a link
    }
    for (const id of ['pyWatchError', 'pyWatchOk']) Forms.say(document.getElementById(id), '');
    drawStatus();
  }

  async function request(f) {
    const unit = selectedUnit();
    if (!unit) throw new Api.Refusal(texts.chooseUnit);
    const m = method();
    const description = `${App.words().unitSingular} ${unit.unitCode}`;
    const amountKes = Forms.number(f, 'amount');
    let reply;
    if (m === 'paypal') {
      reply = await Api.post('/api/kestro/customer-paypal/create', { amountUsd: Forms.number(f, 'amountUsd'), description });
      payment = { gateway: 'paypal', reference: Suite.text(reply.orderId), unitId: Number(unit.id), amountKes, paid: false };
      showPayment(Suite.text(reply.message), reply.approve_url);
    } else {
      reply = await Api.post('/api/kestro/customer-paystack/charge', {
        amount: amountKes, phone: m === 'stk' ? Forms.value(f, 'phone') : '', email: Forms.value(f, 'email'),
        description, hostedOnly: m === 'checkout',
      });
      payment = { gateway: 'paystack', reference: Suite.text(reply.reference), unitId: Number(unit.id), amountKes, paid: false };
      showPayment(Suite.text(reply.message), reply.authorization_url);
    }
    checks = 0;
    watchLater();
    return '';
  }

  async function check() {
    const current = payment;
    const path = current.gateway === 'paypal'
      ? `/api/kestro/customer-paypal/verify?orderId=${encodeURIComponent(current.reference)}`
      : `/api/kestro/customer-paystack/verify?reference=${encodeURIComponent(current.reference)}`;
    const reply = await Api.get(path);
    if (current !== payment) return '';
    current.paid = reply.paid === true;
    current.status = Suite.text(reply.status);
    drawStatus();
    return '';
  }

  // Checks again now and then while the screen is open and the payment is not settled.
  function watchLater() {
    clearTimeout(timer);
    if (!payment || payment.paid || checks >= watchLimit) return;
    timer = setTimeout(async () => {
      checks += 1;
      if (!document.getElementById('screen-settings-payments').hidden) await check().catch(() => {});
      watchLater();
    }, watchEveryMs);
  }

  async function record() {
    const current = payment;
    const reply = await Api.post('/api/kestro/customer-payment/receipt', {
      gateway: current.gateway, reference: current.reference, unitID: current.unitId, amountKes: current.amountKes,
    });
    current.receiptNo = Suite.text(reply.receiptNo);
    Dom.toast(texts.recorded(reply.receiptNo, reply.totalFormatted));
    await App.refresh();
    return texts.recorded(reply.receiptNo, reply.totalFormatted);
  }

  function render() {
    const w = App.words();
    const units = App.units();
    const select = document.getElementById('pyUnit');
    const before = select.value;
    Dom.fillUnitSelect(select, units, {
      placeholder: units.length ? `Choose a ${w.unitSingular.toLowerCase()}…` : `No ${w.unitPlural.toLowerCase()} registered yet`,
    });
    if (select.value !== before) fillFromUnit();
    else drawBalance(selectedUnit());
  }

  function init() {
    const f = form();
    document.getElementById('pyUnit').addEventListener('change', fillFromUnit);
    for (const radio of Dom.$$('input[name="method"]', f)) radio.addEventListener('change', showMethod);
    Forms.bind(f, request);
    const watchError = document.getElementById('pyWatchError');
    const checkButton = document.getElementById('pyCheck');
    checkButton.addEventListener('click', () => Forms.run(checkButton, watchError, check));
    const recordButton = document.getElementById('pyRecord');
    // The button's state follows the payment once the guard has let it go.
    recordButton.addEventListener('click', async () => {
      await Forms.run(recordButton, watchError, record, document.getElementById('pyWatchOk'));
      drawStatus();
    });
    document.getElementById('pyLink').addEventListener('click', Suite.openExternal);
    showMethod();
  }

  return { init, render };
})());
