/*
 * Holds the SQL that creates the tables for releases, support tickets, error reports, the backup
 * vault and team rooms. Repeated runs work because each statement has IF NOT EXISTS, which also
 * means a table already present is left exactly as it is: a column or constraint changed here
 * reaches new databases only, and existing ones need a separate ALTER TABLE. Times are kept as
 * text. The room store depends on the two sync tables, both for their column names and for their
 * constraints.
 */
#pragma once
// The suite server's whole database schema, in one place. Each statement can run again on
// an existing database.

namespace kodiva::suite_host {

// PushToRoom's ON CONFLICT clause needs the UNIQUE (app_slug, room_code) pair on sync_rooms;
// without it SQLite rejects the insert. An INTEGER PRIMARY KEY is SQLite's own row id, which is
// why the last inserted row id can serve as the room or action id. In sync_room_actions,
// consumed_at is deliberately nullable: null means still waiting, and the index on (room_id,
// consumed_at) serves that lookup. The cascade from rooms to their actions works only on a
// connection with foreign key enforcement switched on.
inline constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS releases (
  id            INTEGER PRIMARY KEY,
  app_slug      TEXT NOT NULL,
  os            TEXT NOT NULL,
  version       TEXT NOT NULL,
  release_notes TEXT NOT NULL DEFAULT '',
  file_name     TEXT NOT NULL,
  size_bytes    INTEGER NOT NULL,
  sha256        TEXT NOT NULL,
  published_at  TEXT NOT NULL,
  UNIQUE (app_slug, os, version)
);

CREATE TABLE IF NOT EXISTS support_tickets (
  id                INTEGER PRIMARY KEY,
  ticket_ref        TEXT NOT NULL UNIQUE,
  app_slug          TEXT NOT NULL,
  app_name          TEXT NOT NULL DEFAULT '',
  app_version       TEXT NOT NULL DEFAULT '',
  os                TEXT NOT NULL DEFAULT '',
  machine_id        TEXT NOT NULL DEFAULT '',
  name              TEXT NOT NULL,
  email             TEXT NOT NULL DEFAULT '',
  phone             TEXT NOT NULL DEFAULT '',
  subject           TEXT NOT NULL DEFAULT '',
  message           TEXT NOT NULL,
  client_ref        TEXT NOT NULL DEFAULT '',
  client_created_at TEXT NOT NULL DEFAULT '',
  received_at       TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS support_tickets_resend
  ON support_tickets (machine_id, client_ref, client_created_at);

CREATE TABLE IF NOT EXISTS error_reports (
  id            INTEGER PRIMARY KEY,
  app_slug      TEXT NOT NULL,
  app_name      TEXT NOT NULL DEFAULT '',
  app_version   TEXT NOT NULL DEFAULT '',
  os            TEXT NOT NULL DEFAULT '',
  machine_id    TEXT NOT NULL DEFAULT '',
  section       TEXT NOT NULL DEFAULT '',
  error_message TEXT NOT NULL DEFAULT '',
  error_stack   TEXT NOT NULL DEFAULT '',
  url           TEXT NOT NULL DEFAULT '',
  user_agent    TEXT NOT NULL DEFAULT '',
  received_at   TEXT NOT NULL
);

-- The cloud backup vault. Each account (an app's cloud e-mail, or a machine id without one)
-- has a random salt; each copy is kept under the slow hash of the vault proof it was uploaded
-- with, under that salt, so only a request proving the same password reaches it again. The
-- sealed bytes live in a file under vault/, named by the copy's id.
CREATE TABLE IF NOT EXISTS vault_accounts (
  app_slug   TEXT NOT NULL,
  account    TEXT NOT NULL,
  salt       TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (app_slug, account)
);

CREATE TABLE IF NOT EXISTS vault_backups (
  id          INTEGER PRIMARY KEY,
  backup_id   TEXT NOT NULL UNIQUE,
  app_slug    TEXT NOT NULL,
  account     TEXT NOT NULL,           -- the cloud e-mail, or the machine id without one
  machine_id  TEXT NOT NULL DEFAULT '',
  proof_key   TEXT NOT NULL,
  filename    TEXT NOT NULL,
  device_name TEXT NOT NULL DEFAULT '',
  app_version TEXT NOT NULL DEFAULT '',
  size_bytes  INTEGER NOT NULL,
  sha256      TEXT NOT NULL,
  created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS vault_backups_owner ON vault_backups (app_slug, account, proof_key);

-- Team rooms: the last state pushed to each room, and the actions members queued for it.
CREATE TABLE IF NOT EXISTS sync_rooms (
  id              INTEGER PRIMARY KEY,
  app_slug        TEXT NOT NULL,
  room_code       TEXT NOT NULL,
  passkey_hash    TEXT NOT NULL,
  state_json      TEXT NOT NULL DEFAULT '',
  last_machine_id TEXT NOT NULL DEFAULT '',
  created_at      TEXT NOT NULL,
  updated_at      TEXT NOT NULL,
  UNIQUE (app_slug, room_code)
);

CREATE TABLE IF NOT EXISTS sync_room_actions (
  id          INTEGER PRIMARY KEY,
  room_id     INTEGER NOT NULL REFERENCES sync_rooms (id) ON DELETE CASCADE,
  action_json TEXT NOT NULL,
  queued_at   TEXT NOT NULL,
  consumed_at TEXT,
  result_json TEXT NOT NULL DEFAULT ''  -- what the desktop reported after replaying it
);
CREATE INDEX IF NOT EXISTS sync_room_actions_pending ON sync_room_actions (room_id, consumed_at);
)SQL";

}  // namespace kodiva::suite_host
