'use strict';
// Form plumbing: one submission at a time, the server's refusal shown beside the form.
const Forms = (() => {
  function messageOf(err) {
    if (err instanceof Api.Refusal) return err.message;
    return 'Something went wrong in the page: ' + (err && err.message ? err.message : String(err));
  }

  function say(el, text) {
    if (!el) return;
    el.textContent = text || '';
    el.hidden = !text;
  }

  function errorBox(form) {
    return form.querySelector('.form-error');
  }

  function okBox(form) {
    return form.querySelector('.form-ok');
  }

  function setBusy(buttons, busy) {
    for (const b of buttons) {
      b.disabled = busy;
      b.classList.toggle('is-busy', busy);
      if (busy) b.setAttribute('aria-busy', 'true');
      else b.removeAttribute('aria-busy');
    }
  }

  // handler(form) may return a success sentence; a thrown Refusal shows in the form's error box.
  function bind(form, handler) {
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      if (form.dataset.busy === '1') return;
      form.dataset.busy = '1';
      const buttons = Array.from(form.querySelectorAll('button[type="submit"]'));
      setBusy(buttons, true);
      say(errorBox(form), '');
      say(okBox(form), '');
      try {
        const done = await handler(form);
        if (typeof done === 'string' && done) say(okBox(form), done);
      } catch (err) {
        say(errorBox(form), messageOf(err));
        const box = errorBox(form);
        if (box && box.scrollIntoView) box.scrollIntoView({ block: 'nearest' });
      } finally {
        delete form.dataset.busy;
        setBusy(buttons, false);
      }
    });
  }

  // The same guard for a button that is not part of a form.
  async function run(button, errorEl, action, okEl) {
    if (button.dataset.busy === '1') return undefined;
    button.dataset.busy = '1';
    setBusy([button], true);
    say(errorEl, '');
    say(okEl, '');
    try {
      const done = await action();
      if (typeof done === 'string' && done) say(okEl, done);
      return done;
    } catch (err) {
      say(errorEl, messageOf(err));
      return undefined;
    } finally {
      delete button.dataset.busy;
      setBusy([button], false);
    }
  }

  function value(form, name) {
    const el = form.elements.namedItem(name);
    return el ? el.value : '';
  }

  function number(form, name) {
    return Fmt.parseAmount(value(form, name));
  }

  function set(form, name, v) {
    const el = form.elements.namedItem(name);
    if (el) el.value = v === undefined || v === null ? '' : String(v);
  }

  // Shows a number in an amount field without float noise (0.1 + 0.2) and without "-0".
  function amountValue(n) {
    const v = Math.round(Fmt.num(n) * 100) / 100;
    return Object.is(v, -0) ? '0' : String(v);
  }

  return { bind, run, say, messageOf, value, number, set, amountValue };
})();

// A modal question whose confirm button runs `action`; a refusal stays in the dialog.
const Confirm = (() => {
  let pending = null;

  function ask({ title, text, okText, danger, action }) {
    const dialog = document.getElementById('confirmDialog');
    const form = document.getElementById('confirmForm');
    document.getElementById('h-confirm').textContent = title || 'Please confirm';
    document.getElementById('confirmText').textContent = text || '';
    const ok = document.getElementById('confirmOk');
    ok.textContent = okText || 'Confirm';
    ok.classList.toggle('btn-danger', danger !== false);
    Forms.say(form.querySelector('.form-error'), '');
    pending = action;
    dialog.showModal();
    ok.focus();
  }

  function init() {
    const dialog = document.getElementById('confirmDialog');
    const form = document.getElementById('confirmForm');
    Forms.bind(form, async () => {
      if (pending) await pending();
      pending = null;
      dialog.close();
    });
    for (const b of form.querySelectorAll('[data-close]')) b.addEventListener('click', () => dialog.close());
  }

  return { ask, init };
})();
