'use strict';
// The suite's screens under Settings: business details, customers, taking a payment, integrations,
// notifications, messages, devices, backups, About and Support (staff access and team sync have
// files of their own). The page loads this script after its own screens and before it starts, so
// the screens below join the one navigation; without this script the Settings entry stays hidden.
const Suite = (() => {
  const tabs = [
    { screen: 'settings', label: 'Business', icon: 'briefcase' },
    { screen: 'settings-customers', label: 'Customers', icon: 'users' },
    { screen: 'settings-payments', label: 'Take a payment', icon: 'money' },
    { screen: 'settings-integrations', label: 'Integrations', icon: 'plug' },
    { screen: 'settings-notifications', label: 'Notifications', icon: 'bell' },
    { screen: 'settings-messages', label: 'Messages', icon: 'envelope' },
    { screen: 'settings-devices', label: 'Devices', icon: 'print' },
    { screen: 'settings-backups', label: 'Backups', icon: 'save' },
    { screen: 'settings-about', label: 'About', icon: 'info' },
    { screen: 'settings-support', label: 'Support', icon: 'lifeRing' },
    { screen: 'settings-staff', label: 'Staff & access', icon: 'lock' },
    { screen: 'settings-team-sync', label: 'Team sync', icon: 'refresh' },
  ];
  const listeners = [];
  let info = null;
  let loading = null;

  function drawTabs() {
    for (const nav of Dom.$$('[data-settings-tabs]')) {
      const here = nav.closest('section.screen').id.replace(/^screen-/, '');
      nav.replaceChildren(...tabs.filter((t) => Access.allowsScreen(t.screen)).map((t) => Dom.h('a', {
        href: '#' + t.screen, class: 'settings-tab', 'aria-current': t.screen === here ? 'page' : null,
      }, Dom.icon(t.icon), Dom.h('span', { text: t.label }))));
    }
  }

  // The suite's info document; concurrent callers share one request, and every listener redraws.
  function load() {
    if (loading) return loading;
    loading = (async () => {
      try {
        info = await Api.get('/api/kestro/info');
        for (const draw of listeners) draw(info);
        return info;
      } finally {
        loading = null;
      }
    })();
    return loading;
  }

  function onInfo(draw) {
    listeners.push(draw);
  }

  function text(value) {
    return typeof value === 'string' ? value : '';
  }

  function isWebUrl(value) {
    return /^https?:\/\/[^\s"'`$]+$/i.test(text(value).trim());
  }

  // On the computer itself a web link opens in the default browser through Kodiva (the desktop
  // window has no tabs); on a phone it opens in the phone's own browser as usual.
  function openExternal(event) {
    const link = event.currentTarget;
    if (!/^(127\.0\.0\.1|localhost)$/.test(location.hostname)) return;
    event.preventDefault();
    Api.post('/api/kestro/open-url', { url: link.href }).catch((err) => Dom.toast(Forms.messageOf(err), 'error'));
  }

  function externalLink(url, label) {
    if (!isWebUrl(url)) return Dom.h('span', { text: label || text(url) });
    return Dom.h('a', { href: url.trim(), target: '_blank', rel: 'noopener', onclick: openExternal }, label || url.trim());
  }

  // Keeps a stored value selectable even when it is not one of the offered choices.
  function ensureOption(select, value) {
    if (value && !Array.from(select.options).some((o) => o.value === value)) {
      select.append(Dom.h('option', { value }, value));
    }
  }

  // On a phone the tab strip scrolls sideways; keep the current tab in sight.
  function revealTab(name) {
    const strip = document.querySelector(`#screen-${name} [data-settings-tabs]`);
    const tab = strip && strip.querySelector('[aria-current="page"]');
    if (tab) Dom.centreInStrip(strip, tab);
  }

  // The QR code of a text (a link) drawn into box as an SVG; empty text clears the box.
  function drawQr(box, text) {
    if (!text) {
      box.replaceChildren();
      return;
    }
    const code = QrCode.encode(text);
    const side = code.size + 8;
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', `0 0 ${side} ${side}`);
    svg.setAttribute('shape-rendering', 'crispEdges');
    svg.setAttribute('aria-hidden', 'true');
    const paper = document.createElementNS(ns, 'rect');
    paper.setAttribute('width', String(side));
    paper.setAttribute('height', String(side));
    paper.setAttribute('fill', '#fff');
    const ink = document.createElementNS(ns, 'path');
    ink.setAttribute('d', QrCode.svgPath(code.modules, 4));
    ink.setAttribute('fill', '#0f172a');
    svg.append(paper, ink);
    box.replaceChildren(svg);
    box.dataset.version = String(code.version);
  }

  // A Settings screen joins the page's navigation like any ledger screen.
  function register(name, screen) {
    App.register(name, {
      ...screen,
      shown(state) {
        revealTab(name);
        if (screen.shown) screen.shown(state);
      },
    });
  }

  function start() {
    drawTabs();
    document.getElementById('navSettings').hidden = !tabs.some((t) => Access.allowsScreen(t.screen));
  }

  return { register, load, onInfo, text, isWebUrl, openExternal, externalLink, ensureOption, drawQr, start, drawTabs };
})();

// Business details: the business profile store, a few named text members.
Suite.register('settings', (() => {
  const keys = ['businessName', 'kraPin', 'phone', 'email', 'address', 'website'];
  let dirty = false;

  function form() {
    return document.getElementById('businessForm');
  }

  function fill(profile) {
    if (dirty) return;
    for (const key of keys) Forms.set(form(), key, Suite.text(profile[key]));
  }

  async function shown() {
    try {
      const reply = await Api.get('/api/kestro/business-profile');
      fill(reply.profile || {});
    } catch (err) {
      Forms.say(form().querySelector('.form-error'), Forms.messageOf(err));
    }
  }

  async function save(f) {
    const body = {};
    for (const key of keys) body[key] = Forms.value(f, key);
    const reply = await Api.post('/api/kestro/business-profile', body);
    dirty = false;
    fill(reply.profile || {});
    return Suite.text(reply.message) || 'Business details saved.';
  }

  function init() {
    form().addEventListener('input', () => { dirty = true; });
    Forms.bind(form(), save);
  }

  return { init, shown };
})());

// Customers: the list kept for quick recall, with add, edit and delete.
Suite.register('settings-customers', (() => {
  const fields = ['id', 'name', 'phone', 'email', 'kraPin', 'address', 'nfcTag', 'notes'];
  let customers = [];
  let editing = null;

  function errorBox() {
    return document.getElementById('customerListError');
  }

  function take(list) {
    customers = Array.isArray(list) ? list.filter((c) => c && typeof c === 'object') : [];
  }

  function matches(c, query) {
    if (!query) return true;
    const q = query.toLowerCase();
    return ['name', 'phone', 'email', 'kraPin', 'nfcTag'].some((k) => Suite.text(c[k]).toLowerCase().includes(q));
  }

  function actions(c) {
    const name = Suite.text(c.name);
    return Dom.h('span', { class: 'row-actions' },
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost', 'aria-label': `Edit ${name}`,
        dataset: { needs: 'canEdit' }, onclick: () => openDialog(c) }, Dom.icon('pencil'), ' Edit'),
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost btn-danger-text', 'aria-label': `Delete ${name}`,
        dataset: { needs: 'canDelete' },
        onclick: () => askDelete(c) }, Dom.icon('trash'), ' Delete'));
  }

  function draw() {
    const query = document.getElementById('customerSearch').value.trim();
    const rows = customers.filter((c) => matches(c, query));
    const n = customers.length;
    document.getElementById('customerCount').textContent = n ? `${n} ${n === 1 ? 'customer' : 'customers'}` : '';
    const columns = [
      { label: 'Customer', primary: true, cell: (c) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(c.name) }),
        c.address ? Dom.h('span', { class: 'muted small', text: Suite.text(c.address) }) : null) },
      { label: 'Phone', cell: (c) => Suite.text(c.phone) },
      { label: 'E-mail', cell: (c) => Suite.text(c.email) },
      { label: 'KRA PIN', cell: (c) => Dom.h('span', { class: 'code', text: Suite.text(c.kraPin) }) },
      { label: 'NFC tag', cell: (c) => Dom.h('span', { class: 'code', text: Suite.text(c.nfcTag) }) },
      { label: 'Updated', cell: (c) => Dom.h('span', { class: 'muted small', text: Suite.text(c.updatedAt) }) },
      { label: 'Actions', className: 'cell-actions', cell: actions },
    ];
    document.getElementById('customerList').replaceChildren(Dom.table(columns, rows, {
      empty: n ? 'No match for your search.' : 'No customers yet. Add the ones you serve often.', emptyIcon: 'users',
    }));
  }

  async function shown() {
    try {
      const reply = await Api.get('/api/kestro/customers');
      take(reply.customers);
      Forms.say(errorBox(), '');
    } catch (err) {
      Forms.say(errorBox(), Forms.messageOf(err));
    }
    draw();
  }

  function openDialog(customer) {
    editing = customer || null;
    const form = document.getElementById('customerForm');
    form.reset();
    Forms.say(form.querySelector('.form-error'), '');
    for (const key of fields) Forms.set(form, key, customer ? Suite.text(customer[key]) : '');
    document.getElementById('h-customerdialog').textContent = customer ? `Edit ${Suite.text(customer.name)}` : 'Add customer';
    document.getElementById('cuSubmitText').textContent = customer ? 'Save changes' : 'Add customer';
    document.getElementById('customerDialog').showModal();
    form.elements.namedItem('name').focus();
  }

  async function save(form) {
    const body = {};
    for (const key of fields) body[key] = Forms.value(form, key);
    const reply = await Api.post('/api/kestro/customers', body);
    take(reply.customers);
    document.getElementById('customerDialog').close();
    Dom.toast(Suite.text(reply.message) || 'Customer saved.');
    draw();
  }

  function askDelete(c) {
    const name = Suite.text(c.name);
    Confirm.ask({
      title: `Delete ${name}?`,
      text: `${name} will be removed from the customers list. Receipts and the ledger are not affected.`,
      okText: 'Delete',
      action: async () => {
        const reply = await Api.post('/api/kestro/customers', { action: 'delete', id: Suite.text(c.id) });
        take(reply.customers);
        Dom.toast(`${name} deleted.`);
        draw();
      },
    });
  }

  function init() {
    document.getElementById('customerAdd').addEventListener('click', () => openDialog(null));
    document.getElementById('customerSearch').addEventListener('input', draw);
    const dialog = document.getElementById('customerDialog');
    for (const b of dialog.querySelectorAll('[data-close]')) b.addEventListener('click', () => dialog.close());
    Forms.bind(document.getElementById('customerForm'), save);
  }

  return { init, shown };
})());

// Integrations: the settings with their secrets masked. A secret field shows the saved key's mask;
// left as shown (or empty) it is not sent, so the server keeps the stored key.
Suite.register('settings-integrations', (() => {
  const textKeys = ['paystackPublicKey', 'paystackCurrency', 'paypalClientId', 'paypalMode', 'mspaceEndpoint',
    'mspaceUsername', 'mspaceSenderId', 'mspaceMethod', 'defaultSmsChannel', 'defaultPrinter', 'modemPort'];
  const switches = ['notificationsEnabled'];
  let dirty = false;

  function form() {
    return document.getElementById('integrationsForm');
  }

  function secrets() {
    return Dom.$$('input.secret', form());
  }

  // While a field still shows the mask it reads as plain text; a key being typed is hidden.
  function markSecret(input) {
    const masked = input.value !== '' && input.value === input.dataset.shown;
    input.classList.toggle('is-masked', masked);
    input.type = masked || input.value === '' ? 'text' : 'password';
  }

  function fill(view) {
    if (dirty) return;
    const f = form();
    for (const key of textKeys) {
      const el = f.elements.namedItem(key);
      if (el.tagName === 'SELECT') Suite.ensureOption(el, Suite.text(view[key]));
      Forms.set(f, key, Suite.text(view[key]));
    }
    for (const key of switches) f.elements.namedItem(key).checked = view[key] === true;
    for (const input of secrets()) {
      input.value = Suite.text(view[input.dataset.mask]);
      input.dataset.shown = input.value;
      f.elements.namedItem(input.dataset.clear).checked = false;
      markSecret(input);
    }
  }

  async function save(f) {
    const body = {};
    for (const key of textKeys) body[key] = Forms.value(f, key);
    for (const key of switches) body[key] = f.elements.namedItem(key).checked;
    for (const input of secrets()) {
      const typed = input.value.trim();
      if (typed && typed !== input.dataset.shown) body[input.name] = typed;
      if (f.elements.namedItem(input.dataset.clear).checked) body[input.dataset.clear] = true;
    }
    const reply = await Api.post('/api/kestro/integrations', body);
    dirty = false;
    await Suite.load();
    return Suite.text(reply.message) || 'Integrations saved.';
  }

  function shown() {
    Suite.load().catch((err) => Forms.say(form().querySelector('.form-error'), Forms.messageOf(err)));
  }

  function init() {
    const f = form();
    f.addEventListener('input', (event) => {
      dirty = true;
      if (event.target.classList.contains('secret')) markSecret(event.target);
    });
    for (const input of secrets()) {
      input.addEventListener('focus', () => { if (input.classList.contains('is-masked')) input.select(); });
    }
    Suite.onInfo((info) => fill(info.integrations || {}));
    Forms.bind(f, save);
  }

  return { init, shown };
})());

// Notifications: the alert log, newest first as the server keeps it, and a test alert.
Suite.register('settings-notifications', (() => {
  function draw(info) {
    const log = Array.isArray(info.notifications) ? info.notifications.filter((n) => n && typeof n === 'object') : [];
    const enabled = !info.integrations || info.integrations.notificationsEnabled !== false;
    document.getElementById('notifyDesktop').textContent = enabled
      ? 'Desktop notifications are on.' : 'Desktop notifications are off (see Integrations).';
    const columns = [
      { label: 'When', className: 'cell-tight', cell: (n) => Suite.text(n.createdAt) },
      { label: 'Kind', className: 'cell-tight', cell: (n) => Dom.pill(Suite.text(n.kind) || 'info', n.kind === 'error' ? 'warn' : '') },
      { label: 'Notification', primary: true, className: 'cell-message', cell: (n) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(n.title) }), Dom.h('span', { text: Suite.text(n.body) })) },
    ];
    document.getElementById('notifyList').replaceChildren(Dom.table(columns, log, {
      empty: 'No notifications yet. Backups and other alerts will show here.', emptyIcon: 'bell',
    }));
  }

  function shown() {
    Suite.load().catch((err) => Forms.say(document.getElementById('notifyError'), Forms.messageOf(err)));
  }

  function init() {
    Suite.onInfo(draw);
    const button = document.getElementById('notifyTest');
    button.addEventListener('click', () => Forms.run(button, document.getElementById('notifyError'), async () => {
      const reply = await Api.post('/api/kestro/notify', {});
      await Suite.load();
      return Suite.text(reply.message) || 'Notification logged.';
    }, document.getElementById('notifyOk')));
  }

  return { init, shown };
})());

// Backups: the last run, the settings, the saved backups of both folders, and restores.
Suite.register('settings-backups', (() => {
  const statusPills = { ok: ['Saved', ''], warning: ['Saved with a warning', 'warn'], error: ['Failed', 'warn'] };
  const restorePath = '/api/kestro/backup/restore';
  let dirty = false;

  const el = (id) => document.getElementById(id);
  const form = () => el('backupForm');

  function progress(text) {
    Forms.say(el('backupProgress'), text);
  }

  function sizeText(bytes) {
    const n = Number(bytes) || 0;
    if (n >= 1048576) return (n / 1048576).toFixed(1) + ' MB';
    if (n >= 1024) return Math.round(n / 1024) + ' KB';
    return n + ' bytes';
  }

  // The browser saves the sealed file under its own name.
  function saveFile(fileName, dataBase64) {
    const bytes = Uint8Array.from(atob(dataBase64), (c) => c.charCodeAt(0));
    const link = Dom.h('a', { href: URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' })), download: fileName });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 2000);
  }

  async function fileBase64(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  function drawLast(c) {
    const [label, kind] = statusPills[c.lastBackupStatus] || ['Never backed up', 'warn'];
    el('backupStatus').replaceChildren(Dom.pill(label, kind));
    el('backupLastAt').textContent = Suite.text(c.lastBackupAt) || '—';
    el('backupLastMessage').textContent = Suite.text(c.lastBackupMessage) || '—';
    el('backupNextAt').textContent = Suite.text(c.nextBackupAt) || (c.enabled ? '—' : 'Automatic backups are off.');
  }

  function fill(c, drives) {
    el('bkPasswordNote').textContent = c.passphraseConfigured === true
      ? `Saved (${Suite.text(c.passphraseMask)}). Type a new password only to change it.`
      : 'At least 4 characters. Keep it safe: a backup cannot be opened without it.';
    if (!dirty) {
      const f = form();
      f.elements.namedItem('enabled').checked = c.enabled === true;
      Suite.ensureOption(f.elements.namedItem('interval'), Suite.text(c.interval));
      Forms.set(f, 'interval', Suite.text(c.interval) || 'daily');
      Forms.set(f, 'keepCount', c.keepCount);
      Forms.set(f, 'localFolder', Suite.text(c.localFolder));
      Forms.set(f, 'networkFolder', Suite.text(c.networkFolder));
      Forms.set(f, 'passphrase', '');
      f.elements.namedItem('remoteCloudEnabled').checked = c.remoteCloudEnabled === true;
      Forms.set(f, 'cloudEmail', Suite.text(c.cloudEmail));
    }
    el('bkDrives').replaceChildren(...drives.filter((d) => d && typeof d === 'object').map((d) => Dom.h('button', {
      type: 'button', class: 'btn btn-ghost btn-small', title: Suite.text(d.path),
      onclick: () => { Forms.set(form(), 'networkFolder', Suite.text(d.path)); dirty = true; },
    }, Dom.icon('folder'), ` Use ${Suite.text(d.name)}`)));
  }

  function drawList(backups) {
    const rows = backups.filter((b) => b && typeof b === 'object');
    const columns = [
      { label: 'Backup', primary: true, cell: (b) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(b.fileName) }),
        b.matchesApp === false ? Dom.h('span', { class: 'muted small', text: 'From another application' }) : null) },
      { label: 'Where', className: 'cell-tight', cell: (b) => Suite.text(b.location) },
      { label: 'Saved', className: 'cell-tight', cell: (b) => Suite.text(b.modifiedAt) || '—' },
      { label: 'Size', num: true, cell: (b) => sizeText(b.sizeBytes) },
      { label: 'Actions', className: 'cell-tight', cell: (b) => Dom.h('span', { class: 'row-actions' },
        Dom.h('button', { type: 'button', class: 'btn btn-ghost btn-small', onclick: (e) => download(e.currentTarget, b) },
          Dom.icon('download'), ' Download'),
        Dom.h('button', { type: 'button', class: 'btn btn-ghost btn-small', onclick: () => confirmRestore(
          `Restore ${Suite.text(b.fileName)}?`, restorePath, { filePath: Suite.text(b.fullPath) }) },
        Dom.icon('refresh'), ' Restore')) },
    ];
    el('backupList').replaceChildren(Dom.table(columns, rows, {
      empty: 'No backups yet. Set a password and press "Back up now".', emptyIcon: 'save',
    }));
  }

  async function load() {
    const status = await Api.get('/api/kestro/backup/status');
    const c = status.config || {};
    drawLast(c);
    fill(c, Array.isArray(status.detectedDrives) ? status.detectedDrives : []);
    drawList(Array.isArray(status.backups) ? status.backups : []);
    BackupVault.shown(c);
    return status;
  }

  function shown() {
    load().catch((err) => Forms.say(el('backupError'), Forms.messageOf(err)));
  }

  function settingsBody(f) {
    const body = {
      enabled: f.elements.namedItem('enabled').checked,
      interval: Forms.value(f, 'interval'),
      localFolder: Forms.value(f, 'localFolder'),
      networkFolder: Forms.value(f, 'networkFolder'),
      remoteCloudEnabled: f.elements.namedItem('remoteCloudEnabled').checked,
      cloudEmail: Forms.value(f, 'cloudEmail').trim(),
    };
    const keep = Number.parseInt(Forms.value(f, 'keepCount'), 10);
    if (Number.isFinite(keep)) body.keepCount = keep;
    const password = Forms.value(f, 'passphrase').trim();
    if (password) body.passphrase = password;
    return body;
  }

  async function save(f) {
    await Api.post('/api/kestro/backup/config', settingsBody(f));
    dirty = false;
    await load();
    return 'Backup settings saved.';
  }

  async function backUpNow() {
    const f = form();
    const wantCopy = el('backupDownload').checked;
    const body = { passphrase: Forms.value(f, 'passphrase').trim(), localFolder: Forms.value(f, 'localFolder'),
      networkFolder: Forms.value(f, 'networkFolder'), cloudEmail: Forms.value(f, 'cloudEmail').trim(),
      downloadBase64: wantCopy };
    progress('Backing up… sealing a copy of the ledger and settings.');
    try {
      const reply = await Api.post('/api/kestro/backup/run-now', body);
      if (wantCopy && typeof reply.dataBase64 === 'string') saveFile(Suite.text(reply.fileName), reply.dataBase64);
      Forms.set(f, 'passphrase', '');
      await load();
      if (reply.status === 'warning') throw new Api.Refusal(Suite.text(reply.message));
      return Suite.text(reply.message) || 'Backup saved.';
    } finally {
      progress('');
    }
  }

  async function download(button, backup) {
    await Forms.run(button, el('backupError'), async () => {
      const source = backup.location === 'On This Device' ? 'local' : 'network';
      const reply = await Api.get('/api/kestro/backup/download?source=' + source + '&file=' +
        encodeURIComponent(Suite.text(backup.fileName)));
      saveFile(Suite.text(reply.fileName), Suite.text(reply.dataBase64));
      return '';
    });
  }

  // The account the cloud vault is asked for: the form's e-mail and a password typed on this
  // screen; the server fills in the saved ones for what is left empty.
  function vaultAccount() {
    return { cloudEmail: Forms.value(form(), 'cloudEmail').trim(), passphrase: typedPassword() };
  }

  function typedPassword() {
    return el('bkRestorePassword').value.trim() || Forms.value(form(), 'passphrase').trim();
  }

  function confirmRestore(title, path, source) {
    Confirm.ask({
      title,
      text: 'The records now in Kodiva will be replaced by the ones in this backup. A safety copy of the current ' +
        'records is kept in the data folder first. Your backup settings stay as they are.',
      okText: 'Replace my data',
      danger: true,
      action: async () => {
        const body = { ...source, passphrase: typedPassword() };
        progress('Restoring… the ledger comes back in a moment.');
        try {
          const reply = await Api.post(path, body);
          Forms.say(el('backupError'), '');
          Forms.say(el('backupOk'), Suite.text(reply.message) || 'Backup restored.');
          await Promise.all([App.refresh(), load(), Suite.load().catch(() => {})]);
        } finally {
          progress('');
        }
      },
    });
  }

  async function restoreFile() {
    const file = el('bkFile').files[0];
    if (!file) throw new Api.Refusal('Choose a backup file (.kstbkp) first.');
    const dataBase64 = await fileBase64(file);
    confirmRestore(`Restore ${file.name}?`, restorePath, { dataBase64 });
    return '';
  }

  async function pick(button) {
    await Forms.run(button, form().querySelector('.form-error'), async () => {
      const name = button.dataset.pick;
      const reply = await Api.post('/api/kestro/backup/pick-folder', { initialPath: Forms.value(form(), name) });
      if (reply.ok && typeof reply.path === 'string') {
        Forms.set(form(), name, reply.path);
        dirty = true;
      }
      return '';
    });
  }

  function init() {
    const f = form();
    f.addEventListener('input', () => { dirty = true; });
    Forms.bind(f, save);
    for (const b of Dom.$$('[data-pick]', f)) b.addEventListener('click', () => pick(b));
    const show = el('bkShowPassword');
    show.addEventListener('click', () => {
      const input = el('bkPassword');
      const visible = input.type === 'password';
      input.type = visible ? 'text' : 'password';
      show.textContent = visible ? 'Hide' : 'Show';
      show.setAttribute('aria-pressed', String(visible));
    });
    const now = el('backupNow');
    now.addEventListener('click', () => Forms.run(now, el('backupError'), backUpNow, el('backupOk')));
    const fromFile = el('bkRestoreFile');
    fromFile.addEventListener('click', () => Forms.run(fromFile, el('backupError'), restoreFile, el('backupOk')));
    BackupVault.init({ account: vaultAccount, confirmRestore, sizeText });
  }

  return { init, shown };
})());

// About: this installation, the phone address with its QR code, updates and the vendor's contacts.
Suite.register('settings-about', (() => {
  const updateTexts = {
    up_to_date: () => 'Kodiva is up to date.',
    checking: () => 'Checking for updates…',
    downloading: (u) => `Downloading version ${u.latestVersion}…`,
    ready_to_restart: (u) => `Version ${u.latestVersion} is ready. Restart Kodiva to finish updating.`,
    offline: () => 'The update server could not be reached. Kodiva will try again later.',
    update_available: (u) => `Version ${u.latestVersion} is available, but it cannot be installed automatically. Download it from the product page.`,
    use_package_manager: (u) => `Version ${u.latestVersion} is available. Kodiva was installed as a package: update it through your system's package manager (for example: sudo apt upgrade kodiva).`,
  };
  const contactRows = [
    ['company', 'Company'], ['headquarters', 'Headquarters'], ['website', 'Website', 'web'], ['aboutUrl', 'About us', 'web'],
    ['email', 'E-mail', 'mail'], ['supportEmail', 'Support', 'mail'], ['enterpriseEmail', 'Enterprise', 'mail'],
    ['phone', 'Phone', 'tel'], ['whatsapp', 'WhatsApp'], ['whatsappUrl', 'WhatsApp chat', 'web'],
  ];
  let followUps = [];

  function drawPhone(info) {
    const url = Suite.isWebUrl(info.lanPhoneURL) ? info.lanPhoneURL.trim() : '';
    const link = document.getElementById('aboutLan');
    link.textContent = url || 'No address';
    if (url) link.href = url;
    else link.removeAttribute('href');
    const loopback = /^https?:\/\/127\./.test(url);
    document.getElementById('aboutLanNote').textContent = loopback
      ? 'This computer is not on a local network yet. Connect it to Wi-Fi or a network cable, then reopen this page.'
      : 'The phone must be on the same network as this computer, with Kodiva running here.';
    Suite.drawQr(document.getElementById('aboutQr'), url);
  }

  function drawUpdate(info) {
    const u = info.update || {};
    const say = updateTexts[u.status] || (() => Suite.text(u.status));
    document.getElementById('aboutUpdate').textContent = say(u);
    const notes = document.getElementById('aboutNotes');
    notes.textContent = Suite.text(u.releaseNotes);
    notes.hidden = !notes.textContent || u.status === 'up_to_date';
    document.getElementById('updateRestart').hidden = u.readyToRestart !== true;
  }

  function contactValue(value, kind) {
    if (kind === 'web') return Suite.externalLink(value);
    if (kind === 'mail' && /^[^\s@"<>]+@[^\s@"<>]+$/.test(value)) return Dom.h('a', { href: 'mailto:' + value }, value);
    if (kind === 'tel' && /^\+?[\d\s-]+$/.test(value)) return Dom.h('a', { href: 'tel:' + value.replace(/[\s-]/g, '') }, value);
    return value;
  }

  function drawContact(info) {
    const about = info.about || {};
    const rows = contactRows.filter(([key]) => Suite.text(about[key]).trim()).map(([key, label, kind]) =>
      Dom.h('div', {}, Dom.h('dt', { text: label }), Dom.h('dd', {}, contactValue(Suite.text(about[key]).trim(), kind))));
    document.getElementById('aboutContact').replaceChildren(...rows);
  }

  function draw(info) {
    document.getElementById('aboutVersion').textContent = Suite.text(info.version) || '—';
    document.getElementById('aboutPlatform').textContent = Suite.text(info.platform) || '—';
    document.getElementById('aboutMachine').textContent = Suite.text(info.machineId) || '—';
    drawPhone(info);
    drawUpdate(info);
    drawContact(info);
  }

  function shown() {
    const box = document.getElementById('aboutError');
    Suite.load().then(() => Forms.say(box, ''), (err) => Forms.say(box, Forms.messageOf(err)));
  }

  // The check runs in the background on the server; its outcome shows in later info documents.
  function followUp() {
    for (const timer of followUps) clearTimeout(timer);
    followUps = [2500, 7000, 15000].map((ms) => setTimeout(() => Suite.load().catch(() => {}), ms));
  }

  function askRestart() {
    Confirm.ask({
      title: 'Restart Kodiva now?',
      text: 'Kodiva closes, installs the downloaded update and starts again. Anything not yet saved on other screens is lost.',
      okText: 'Restart',
      danger: false,
      action: async () => {
        await Api.bare('/api/kestro/restart-update');
        Dom.toast('Kodiva is restarting with the update…');
        setTimeout(() => location.reload(), 8000);
      },
    });
  }

  function init() {
    Suite.onInfo(draw);
    const check = document.getElementById('updateCheck');
    check.addEventListener('click', () => Forms.run(check, document.getElementById('updateError'), async () => {
      const reply = await Api.bare('/api/kestro/check-update');
      followUp();
      return Suite.text(reply.message) || 'Checking for updates in the background…';
    }, document.getElementById('updateOk')));
    document.getElementById('updateRestart').addEventListener('click', askRestart);
    document.getElementById('aboutLan').addEventListener('click', Suite.openExternal);
  }

  return { init, shown };
})());

// Support: a request for help or for a message provider, and the requests kept on this computer.
Suite.register('settings-support', (() => {
  function draw(info) {
    const tickets = Array.isArray(info.tickets) ? info.tickets.filter((t) => t && typeof t === 'object') : [];
    const columns = [
      { label: 'Written', className: 'cell-tight', cell: (t) => Suite.text(t.createdAt) },
      { label: 'Request', primary: true, className: 'cell-message', cell: (t) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(t.subject) }), Dom.h('span', { class: 'muted small', text: Suite.text(t.message) })) },
      { label: 'Reference', className: 'cell-tight', cell: (t) => Dom.h('span', { class: 'code', text: Suite.text(t.ticketRef) }) },
      { label: 'Status', className: 'cell-tight', cell: (t) => (t.synced === true
        ? Dom.pill('Sent', 'ok') : Dom.pill('Waiting to send', 'warn')) },
    ];
    document.getElementById('ticketList').replaceChildren(Dom.table(columns, tickets, {
      empty: 'No requests yet.', emptyIcon: 'lifeRing',
    }));
  }

  function outcome(reply) {
    const ref = Suite.text(reply.ticketRef);
    return reply.synced === true
      ? `Sent. Your reference is ${ref}.`
      : `Kept on this computer as ${ref}; it will be sent when Kodiva is back online.`;
  }

  function submitter(path, fields) {
    return async (form) => {
      // Fields left empty are not sent, so the server's defaults apply (the business name of a provider request).
      const body = {};
      for (const key of fields) {
        const value = Forms.value(form, key).trim();
        if (value) body[key] = value;
      }
      const reply = await Api.post(path, body);
      form.reset();
      await Suite.load();
      return outcome(reply);
    };
  }

  function shown() {
    Suite.load().then(() => Forms.say(document.getElementById('ticketError'), ''),
      (err) => Forms.say(document.getElementById('ticketError'), Forms.messageOf(err)));
  }

  function init() {
    Suite.onInfo(draw);
    Forms.bind(document.getElementById('supportForm'),
      submitter('/api/kestro/support-ticket', ['name', 'email', 'phone', 'subject', 'message']));
    Forms.bind(document.getElementById('providerForm'),
      submitter('/api/kestro/provider-request', ['channel', 'providerName', 'country', 'contact', 'notes', 'businessName']));
  }

  return { init, shown };
})());

Suite.start();
