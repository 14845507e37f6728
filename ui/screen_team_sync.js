'use strict';
// Team sync under Settings: the team room, periodic sync, the role the team's entries are applied
// with, and a sync on demand that lists what the phones sent and what became of it.
Suite.register('settings-team-sync', (() => {
  const actionNames = {
    '/api/receipt': 'Payment', '/api/bill-unit': 'Meter reading', '/api/zidi-expense': 'Expense',
  };
  let dirty = false;

  function form() {
    return document.getElementById('teamSyncForm');
  }

  function fillRoles(chosen) {
    const select = form().elements.namedItem('syncReplayRoleId');
    const config = Access.config() || {};
    const roles = Array.isArray(config.roles) ? config.roles.filter((r) => r && typeof r === 'object') : [];
    select.replaceChildren(...roles.map((r) => Dom.h('option', { value: Suite.text(r.id) },
      Suite.text(r.name) || Suite.text(r.id))));
    Suite.ensureOption(select, chosen);
    select.value = chosen;
  }

  function fill(view) {
    const last = Suite.text(view.lastCloudSyncAt);
    document.getElementById('teamSyncLast').textContent = last ? `Last synced ${last}.` : 'Not synced yet.';
    if (dirty) return;
    const f = form();
    Forms.set(f, 'syncRoomCode', Suite.text(view.syncRoomCode));
    const passkey = f.elements.namedItem('syncPasskey');
    passkey.value = '';
    passkey.placeholder = view.syncPasskeyConfigured === true ? 'Saved (type to replace)' : '';
    f.elements.namedItem('cloudSyncEnabled').checked = view.cloudSyncEnabled === true;
    fillRoles(Suite.text(view.syncReplayRoleId) || 'cashier');
  }

  function outcome(result) {
    if (result.skipped === true) return Dom.pill('Skipped', 'muted');
    return result.ok === true ? Dom.pill('Applied', 'ok') : Dom.pill('Refused', 'warn');
  }

  function drawResults(results) {
    const rows = Array.isArray(results) ? results.filter((r) => r && typeof r === 'object') : [];
    const box = document.getElementById('teamSyncResults');
    document.getElementById('teamSyncEntries').hidden = !rows.length;
    if (!rows.length) {
      box.replaceChildren();
      return;
    }
    const columns = [
      { label: 'Entry', primary: true, cell: (r) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: actionNames[Suite.text(r.path)] || Suite.text(r.path) }),
        Dom.h('span', { class: 'muted small code', text: `${Suite.text(r.method)} ${Suite.text(r.path)}` })) },
      { label: 'Outcome', className: 'cell-tight', cell: outcome },
      { label: 'Note', className: 'cell-message', cell: (r) => r.skipped === true
        ? 'Only ledger entries are applied from the team room.' : Suite.text(r.error) },
    ];
    box.replaceChildren(Dom.table(columns, rows, { empty: '', emptyIcon: 'refresh' }));
  }

  async function save(f) {
    const body = {
      syncRoomCode: Forms.value(f, 'syncRoomCode'),
      cloudSyncEnabled: f.elements.namedItem('cloudSyncEnabled').checked,
      syncReplayRoleId: Forms.value(f, 'syncReplayRoleId'),
    };
    const passkey = Forms.value(f, 'syncPasskey').trim();
    if (passkey) body.syncPasskey = passkey;
    await Api.post('/api/kestro/integrations', body);
    dirty = false;
    await Suite.load();
    return 'Team sync settings saved.';
  }

  async function syncNow() {
    const f = form();
    const reply = await Api.post('/api/kestro/sync/cloud-now', {
      syncRoomCode: Forms.value(f, 'syncRoomCode'), syncPasskey: Forms.value(f, 'syncPasskey').trim(),
    });
    drawResults(reply.actionResults);
    await Suite.load().catch(() => {});
    const refused = (Array.isArray(reply.actionResults) ? reply.actionResults : [])
      .filter((r) => r && r.skipped !== true && r.ok !== true).length;
    const message = Suite.text(reply.message) || 'Cloud Sync completed.';
    return refused ? `${message} ${refused} refused: see below.` : message;
  }

  function shown() {
    Suite.load().catch((err) => Forms.say(form().querySelector('.form-error'), Forms.messageOf(err)));
  }

  function init() {
    form().addEventListener('input', () => { dirty = true; });
    Suite.onInfo((info) => fill(info.integrations || {}));
    Forms.bind(form(), save);
    const button = document.getElementById('teamSyncNow');
    button.addEventListener('click', () => {
      drawResults([]);
      Forms.run(button, document.getElementById('teamSyncError'), syncNow, document.getElementById('teamSyncOk'));
    });
  }

  return { init, shown };
})());
