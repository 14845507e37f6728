'use strict';
// Staff & access under Settings: the switch and its two settings, users, roles and the audit log.
// Every change sends the whole picture; the server checks who asks and keeps an owner account.
Suite.register('settings-staff', (() => {
  const flagLabels = {
    canCreate: 'Create records', canEdit: 'Edit records', canDelete: 'Delete records', canExport: 'Export data',
    canPrint: 'Print', canViewFinancials: 'See financial figures', canManageSettings: 'Change settings',
    canManageUsers: 'Manage staff',
  };
  const screenLabels = {
    dashboard: 'Dashboard', units: 'Units', billing: 'Billing', receipts: 'Receipts', paybill: 'Paybill import',
    expenses: 'Expenses', deposits: 'Deposit settlements', sms: 'SMS outbox', reports: 'Reports',
    profile: 'Property profile',
  };
  const tabLabels = {
    business: 'Business', customers: 'Customers', integrations: 'Integrations', notifications: 'Notifications',
    about: 'About',
  };
  const texts = {
    pinDigits: 'A PIN has 4 to 8 digits.',
    nameNeeded: 'Please enter the name and the user name.',
    roleNeeded: 'Please enter the role\'s name.',
    saved: 'Access settings saved.',
  };
  let editingUser = null;
  let editingRole = null;

  function config() {
    return Access.config() || {};
  }
  function arrayOf(key) {
    const c = config();
    return Array.isArray(c[key]) ? c[key].filter((x) => x && typeof x === 'object') : [];
  }
  function roleName(id) {
    const role = arrayOf('roles').find((r) => String(r.id || '').toLowerCase() === String(id || '').toLowerCase());
    return role ? Suite.text(role.name) || Suite.text(role.id) : Suite.text(id);
  }

  // Sends the edited picture; the reply is the new configuration.
  async function save(changes, note) {
    const c = config();
    const body = {
      token: Api.token(),
      enabled: c.enabled === true,
      requireLoginOnStart: c.requireLoginOnStart === true,
      autoLockMinutes: Number(c.autoLockMinutes) || 0,
      roles: arrayOf('roles'),
      users: arrayOf('users'),
      auditNote: note,
      ...changes,
    };
    const reply = await Api.post('/api/kestro/rbac/save', body);
    Access.setConfig(reply);
    draw();
    return reply;
  }

  function drawSwitch() {
    const form = document.getElementById('staffSwitchForm');
    if (form.dataset.busy === '1') return;
    const c = config();
    form.elements.namedItem('enabled').checked = c.enabled === true;
    form.elements.namedItem('requireLoginOnStart').checked = c.requireLoginOnStart === true;
    Forms.set(form, 'autoLockMinutes', Number(c.autoLockMinutes) || 0);
  }

  function userActions(u) {
    const name = Suite.text(u.name);
    const active = u.active !== false;
    return Dom.h('span', { class: 'row-actions' },
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost', 'aria-label': `Edit ${name}`,
        onclick: () => openUser(u) }, Dom.icon('pencil'), ' Edit'),
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost' + (active ? ' btn-danger-text' : ''),
        'aria-label': `${active ? 'Suspend' : 'Restore'} ${name}`,
        onclick: (event) => Forms.run(event.currentTarget, document.getElementById('staffError'), () =>
          save({ users: arrayOf('users').map((x) => (x.id === u.id ? { ...x, active: !active } : x)) },
            `${active ? 'Suspended' : 'Restored'} ${name}`)) },
      Dom.icon(active ? 'lock' : 'unlock'), active ? ' Suspend' : ' Restore'));
  }

  function roleActions(r) {
    if (r.isSystem === true) return Dom.pill('Preset');
    const name = Suite.text(r.name);
    return Dom.h('span', { class: 'row-actions' },
      Dom.h('button', { type: 'button', class: 'btn btn-small btn-ghost', 'aria-label': `Edit ${name}`,
        onclick: () => openRole(r) }, Dom.icon('pencil'), ' Edit'));
  }

  function draw() {
    drawSwitch();
    const users = arrayOf('users');
    document.getElementById('staffUsers').replaceChildren(Dom.table([
      { label: 'Name', primary: true, cell: (u) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(u.name) }), Dom.h('span', { class: 'muted small code', text: Suite.text(u.username) })) },
      { label: 'Role', cell: (u) => roleName(u.roleId) },
      { label: 'PIN', cell: (u) => (u.hasPin === true ? Dom.pill('Set', 'ok') : Dom.pill('None', 'warn')) },
      { label: 'Status', cell: (u) => (u.active === false ? Dom.pill('Suspended', 'muted') : Dom.pill('Active', 'ok')) },
      { label: 'Actions', className: 'cell-actions', cell: userActions },
    ], users, { empty: 'No staff accounts.', emptyIcon: 'users' }));

    document.getElementById('staffRoles').replaceChildren(Dom.table([
      { label: 'Role', primary: true, cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(r.name) }), Dom.h('span', { class: 'muted small', text: Suite.text(r.description) })) },
      { label: 'May', cell: (r) => (r.fullAccess === true ? 'Everything'
        : Object.keys(flagLabels).filter((f) => r.actions && r.actions[f] === true).map((f) => flagLabels[f]).join(', ') || 'Look only') },
      { label: '', className: 'cell-actions', cell: roleActions },
    ], arrayOf('roles'), { empty: 'No roles.' }));

    const log = Array.isArray(config().auditLog) ? config().auditLog.filter((e) => e && typeof e === 'object') : [];
    document.getElementById('staffAudit').replaceChildren(Dom.table([
      { label: 'When', cell: (e) => Dom.h('span', { class: 'muted small', text: Suite.text(e.ts) }) },
      { label: 'Who', cell: (e) => Suite.text(e.actor) },
      { label: 'What', primary: true, cell: (e) => Suite.text(e.event) },
    ], log, { compact: true, empty: 'Nothing recorded yet.', emptyIcon: 'clock' }));
  }

  function openUser(u) {
    editingUser = u || null;
    const form = document.getElementById('staffUserForm');
    form.reset();
    Forms.say(form.querySelector('.form-error'), '');
    const select = form.elements.namedItem('roleId');
    select.replaceChildren(...arrayOf('roles').map((r) => Dom.h('option', { value: Suite.text(r.id) }, Suite.text(r.name) || Suite.text(r.id))));
    Forms.set(form, 'name', u ? Suite.text(u.name) : '');
    Forms.set(form, 'username', u ? Suite.text(u.username) : '');
    Suite.ensureOption(select, u ? Suite.text(u.roleId) : '');
    select.value = u ? Suite.text(u.roleId) : 'cashier';
    form.elements.namedItem('active').checked = !u || u.active !== false;
    document.getElementById('suPinNote').textContent = u && u.hasPin === true ? 'Leave the PIN empty to keep the current one.' : '';
    document.getElementById('h-staffuserdialog').textContent = u ? `Edit ${Suite.text(u.name)}` : 'Add user';
    document.getElementById('staffUserDialog').showModal();
    form.elements.namedItem('name').focus();
  }

  async function saveUser(form) {
    const name = Forms.value(form, 'name').trim();
    const username = Forms.value(form, 'username').trim();
    const pin = Forms.value(form, 'pin').trim();
    if (!name || !username) throw new Api.Refusal(texts.nameNeeded);
    if (pin && !/^\d{4,8}$/.test(pin)) throw new Api.Refusal(texts.pinDigits);
    const fields = { name, username, roleId: Forms.value(form, 'roleId'), active: form.elements.namedItem('active').checked };
    if (pin) fields.pin = pin;
    const users = arrayOf('users');
    const next = editingUser
      ? users.map((x) => (x.id === editingUser.id ? { ...x, ...fields } : x))
      : [...users, { id: '', ...fields, useCustomPermissions: false, allowedViews: [], allowedSuiteTabs: [], actions: {},
        createdAt: '' }];
    await save({ users: next }, editingUser ? `Updated staff account ${name}` : `Added staff account ${name}`);
    document.getElementById('staffUserDialog').close();
    Dom.toast(`${name} saved.`);
  }

  function checks(containerId, entries, chosen) {
    const box = document.getElementById(containerId);
    box.replaceChildren(box.querySelector('legend'), ...entries.map(([value, label]) => Dom.h('label', { class: 'check' },
      Dom.h('input', { type: 'checkbox', value, checked: chosen(value) }), label)));
  }
  function checked(containerId) {
    return Dom.$$(`#${containerId} input:checked`).map((i) => i.value);
  }

  function openRole(r) {
    editingRole = r || null;
    const form = document.getElementById('staffRoleForm');
    form.reset();
    Forms.say(form.querySelector('.form-error'), '');
    Forms.set(form, 'name', r ? Suite.text(r.name) : '');
    Forms.set(form, 'description', r ? Suite.text(r.description) : '');
    const actions = (r && r.actions) || {};
    const views = r && Array.isArray(r.allowedViews) ? r.allowedViews : [];
    const tabs = r && Array.isArray(r.allowedSuiteTabs) ? r.allowedSuiteTabs : [];
    checks('srActions', Object.entries(flagLabels), (f) => actions[f] === true);
    checks('srViews', Object.entries(screenLabels), (v) => views.includes('*') || views.includes(v));
    checks('srTabs', Object.entries(tabLabels), (t) => tabs.includes('*') || tabs.includes(t));
    document.getElementById('h-staffroledialog').textContent = r ? `Edit ${Suite.text(r.name)}` : 'Add role';
    document.getElementById('staffRoleDialog').showModal();
    form.elements.namedItem('name').focus();
  }

  async function saveRole(form) {
    const name = Forms.value(form, 'name').trim();
    if (!name) throw new Api.Refusal(texts.roleNeeded);
    const chosen = checked('srActions');
    const role = {
      id: editingRole ? editingRole.id : 'role-' + Date.now(),
      name,
      description: Forms.value(form, 'description').trim(),
      isSystem: false,
      fullAccess: false,
      allowedViews: checked('srViews'),
      allowedSuiteTabs: checked('srTabs'),
      actions: Object.fromEntries(Object.keys(flagLabels).map((f) => [f, chosen.includes(f)])),
    };
    const roles = arrayOf('roles');
    const next = editingRole ? roles.map((x) => (x.id === editingRole.id ? role : x)) : [...roles, role];
    await save({ roles: next }, editingRole ? `Updated role ${name}` : `Added role ${name}`);
    document.getElementById('staffRoleDialog').close();
    Dom.toast(`${name} saved.`);
  }

  async function saveSwitch(form) {
    await save({
      enabled: form.elements.namedItem('enabled').checked,
      requireLoginOnStart: form.elements.namedItem('requireLoginOnStart').checked,
      autoLockMinutes: Math.max(0, Math.round(Number(Forms.value(form, 'autoLockMinutes')) || 0)),
    }, 'Updated staff access settings');
    return texts.saved;
  }

  async function shown() {
    try {
      const reply = await Api.get('/api/kestro/rbac/config');
      Access.setConfig(reply);
      Forms.say(document.getElementById('staffError'), '');
    } catch (err) {
      Forms.say(document.getElementById('staffError'), Forms.messageOf(err));
    }
    draw();
  }

  function init() {
    document.getElementById('staffUserAdd').addEventListener('click', () => openUser(null));
    document.getElementById('staffRoleAdd').addEventListener('click', () => openRole(null));
    for (const id of ['staffUserDialog', 'staffRoleDialog']) {
      const dialog = document.getElementById(id);
      for (const b of dialog.querySelectorAll('[data-close]')) b.addEventListener('click', () => dialog.close());
    }
    Forms.bind(document.getElementById('staffSwitchForm'), saveSwitch);
    Forms.bind(document.getElementById('staffUserForm'), saveUser);
    Forms.bind(document.getElementById('staffRoleForm'), saveRole);
  }

  return { init, shown };
})());
