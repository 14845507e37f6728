'use strict';
// The Remote Cloud part of Backups: the copies the cloud vault keeps for the account and
// password, with restore and delete. The Backups screen hands over the account it asks for
// and its restore confirmation.
const BackupVault = (() => {
  let host = null;
  let listedOnce = false;
  const el = (id) => document.getElementById(id);

  function draw(backups) {
    const rows = backups.filter((b) => b && typeof b === 'object');
    const columns = [
      { label: 'Backup', primary: true, cell: (b) => Dom.h('span', { class: 'stack-tight' },
        Dom.h('strong', { text: Suite.text(b.filename) }),
        b.device_name ? Dom.h('span', { class: 'muted small', text: `From ${Suite.text(b.device_name)}` }) : null) },
      { label: 'Saved', className: 'cell-tight', cell: (b) => Suite.text(b.created_at).replace('T', ' ').replace('Z', ' UTC') || '—' },
      { label: 'Size', num: true, cell: (b) => host.sizeText(b.size_bytes) },
      { label: 'Actions', className: 'cell-tight', cell: (b) => Dom.h('span', { class: 'row-actions' },
        Dom.h('button', { type: 'button', class: 'btn btn-ghost btn-small', onclick: () => restore(b) },
          Dom.icon('refresh'), ' Restore'),
        Dom.h('button', { type: 'button', class: 'btn btn-ghost btn-small', onclick: () => remove(b) },
          Dom.icon('trash'), ' Delete')) },
    ];
    el('vaultList').replaceChildren(Dom.table(columns, rows, {
      empty: 'No Remote Cloud backups for this e-mail and backup password yet.', emptyIcon: 'cloud',
    }));
  }

  async function list() {
    const reply = await Api.post('/api/kestro/backup/cloud/status', host.account());
    draw(Array.isArray(reply.backups) ? reply.backups : []);
    listedOnce = true;
    return '';
  }

  function restore(copy) {
    host.confirmRestore(`Restore ${Suite.text(copy.filename)} from Remote Cloud?`, '/api/kestro/backup/cloud/restore',
      { cloudEmail: host.account().cloudEmail, backupId: Suite.text(copy.backup_id) });
  }

  function remove(copy) {
    Confirm.ask({
      title: `Delete ${Suite.text(copy.filename)} from Remote Cloud?`,
      text: 'This copy is removed from Remote Cloud for good. Backups on this computer and in your second folder stay.',
      okText: 'Delete from Remote Cloud',
      danger: true,
      action: async () => {
        await Api.post('/api/kestro/backup/cloud/delete', { ...host.account(), backupId: Suite.text(copy.backup_id) });
        Forms.say(el('vaultError'), '');
        Forms.say(el('vaultOk'), 'The Remote Cloud copy was deleted.');
        await list();
      },
    });
  }

  function showList(button) {
    return Forms.run(button, el('vaultError'), list, el('vaultOk'));
  }

  function init(backupsScreen) {
    host = backupsScreen;
    const show = el('vaultShow');
    show.addEventListener('click', () => showList(show));
  }

  // With Remote Cloud on, the list is fetched when Backups opens and after each change.
  function shown(config) {
    const last = Suite.text(config.lastCloudBackupAt);
    el('vaultLast').textContent = last ? `Last upload ${last}` : (config.remoteCloudEnabled ? 'Nothing uploaded yet' : 'Off');
    if (config.remoteCloudEnabled === true || listedOnce) list().catch((err) => Forms.say(el('vaultError'), Forms.messageOf(err)));
  }

  return { init, shown };
})();
