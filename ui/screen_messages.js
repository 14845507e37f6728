'use strict';
// Messages: one SMS, e-mail or WhatsApp message through a provider set up under Integrations,
// and the SMS log of the gateway and the modem.
Suite.register('settings-messages', (() => {
  const providers = {
    sms: [['mspace', 'Mspace'], ['africastalking', "Africa's Talking"], ['twilio', 'Twilio'], ['vonage', 'Vonage'],
      ['clicksend', 'ClickSend']],
    email: [['resend', 'Resend'], ['sendgrid', 'SendGrid'], ['brevo', 'Brevo'], ['mailgun', 'Mailgun'], ['postmark', 'Postmark']],
    whatsapp: [['direct_wa', 'Open WhatsApp on this device'], ['meta_cloud', 'Meta WhatsApp Cloud'], ['twilio_wa', 'Twilio WhatsApp'],
      ['ultramsg', 'UltraMsg']],
  };
  const savedKey = { sms: 'smsProvider', email: 'emailProvider', whatsapp: 'waProvider' };
  let integrations = {};

  function form() {
    return document.getElementById('messageForm');
  }

  function drawProviders() {
    const f = form();
    const channel = Forms.value(f, 'channel');
    const saved = Suite.text(integrations[savedKey[channel]]);
    const select = f.elements.namedItem('provider');
    select.replaceChildren(...providers[channel].map(([value, label]) =>
      Dom.h('option', { value }, label + (value === saved ? ' (saved)' : ''))));
    Suite.ensureOption(select, saved);
    if (saved) select.value = saved;
    document.getElementById('msgSubjectField').hidden = channel !== 'email';
    document.getElementById('msgRecipientLabel').textContent = channel === 'email' ? 'E-mail address' : 'Phone number';
  }

  function drawLog(info) {
    integrations = info.integrations || {};
    drawProviders();
    const log = Array.isArray(info.smsLogs) ? info.smsLogs.filter((e) => e && typeof e === 'object') : [];
    const columns = [
      { label: 'When', className: 'cell-tight', cell: (e) => Suite.text(e.createdAt) },
      { label: 'Status', className: 'cell-tight', cell: (e) => Dom.pill(Suite.text(e.status),
        /^(Sent|Dispatched)/.test(Suite.text(e.status)) ? 'ok' : 'warn') },
      { label: 'Sent through', primary: true, cell: (e) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(e.channel) }), Dom.h('span', { class: 'muted small', text: Suite.text(e.summary) })) },
      { label: 'Recipients', num: true, cell: (e) => String(Fmt.num(e.recipients)) },
    ];
    document.getElementById('smsLogList').replaceChildren(Dom.table(columns, log, {
      empty: 'No SMS sent yet.', emptyIcon: 'envelope',
    }));
  }

  // A reply asking for WhatsApp itself: a chat link with the message filled in.
  function whatsAppLink(recipient, message) {
    const digits = recipient.replace(/\D/g, '').replace(/^0/, '254');
    return `https://wa.me/${digits}?text=${encodeURIComponent(message)}`;
  }

  async function send(f) {
    const body = {
      channel: Forms.value(f, 'channel'), provider: Forms.value(f, 'provider'),
      recipient: Forms.value(f, 'recipient').trim(), message: Forms.value(f, 'message').trim(),
    };
    if (body.channel === 'email' && Forms.value(f, 'subject').trim()) body.subject = Forms.value(f, 'subject').trim();
    const box = document.getElementById('msgWhatsApp');
    box.hidden = true;
    const reply = await Api.post('/api/kestro/messaging/send', body);
    if (reply.directWa === true) {
      box.replaceChildren(Suite.externalLink(whatsAppLink(body.recipient, body.message), 'Open the WhatsApp chat'));
      box.hidden = false;
    }
    Suite.load().catch(() => {});
    return Suite.text(reply.message) || 'Message sent.';
  }

  function shown() {
    Suite.load().catch((err) => Forms.say(document.getElementById('smsLogError'), Forms.messageOf(err)));
  }

  function init() {
    form().elements.namedItem('channel').addEventListener('change', drawProviders);
    Suite.onInfo(drawLog);
    drawProviders();
    Forms.bind(form(), send);
  }

  return { init, shown };
})());
