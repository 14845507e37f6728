// The cloud vault in the suite server's database and its vault/ folder.

#include <sqlite3.h>

#include <cstdio>

#include "platform/atomic_file.h"
#include "suite/backup/primitives.h"
#include "suite_server/password_hash.h"
#include "suite_server/suite_store.h"
#include "suite_server/utc_time.h"

namespace kodiva::suite_host {

namespace {

// Owner-only access, unlike the release files, which everyone may read.
constexpr mode_t kVaultFileMode = 0600;
constexpr std::size_t kBackupIdBytes = 16;
// Hashed in place of an unknown account's salt, so a lookup costs the same either way.
constexpr const char* kAbsentAccountSalt = "00000000000000000000000000000000";

constexpr const char* kCopyColumns =
    "SELECT backup_id, filename, device_name, app_version, size_bytes, sha256, created_at FROM vault_backups ";

// Expects a row selected with kCopyColumns; the proof key and machine id are not among them and so
// never reach a reply.
TVaultCopy CopyFromRow(const sql::Statement& row) {
  TVaultCopy copy;
  copy.backupId = row.Text("backup_id");
  copy.fileName = row.Text("filename");
  copy.deviceName = row.Text("device_name");
  copy.appVersion = row.Text("app_version");
  copy.sizeBytes = row.Int("size_bytes");
  copy.sha256 = row.Text("sha256");
  copy.createdAt = row.Text("created_at");
  return copy;
}

}  // namespace

std::string TSuiteStore::VaultCopyPath(const std::string& backupId) const {
  return dataDir_ + kVaultFolder + "/" + backupId + ".kstbkp";
}

// Turns the owner's proof into the key stored beside each copy. The proof is not checked against
// the account: another password gives another key under the same salt, and so another set of
// copies. An empty result means the account is unknown and was not to be created.
std::string TSuiteStore::VaultProofKey(const TVaultOwner& owner, bool createAccount) {
  std::string salt;
  {
    // The search and the insert share one lock, so two first uploads for an account agree on one
    // salt. With two salts, the key of one upload could not be derived again.
    std::lock_guard guard(mutex_);
    sql::Statement find(db_, "SELECT salt FROM vault_accounts WHERE app_slug = :app AND account = :account");
    find.BindAll({{"app", owner.appSlug}, {"account", owner.account}});
    if (find.Step()) {
      salt = find.Text("salt");
    } else if (createAccount) {
      salt = NewSaltHex();
      sql::Statement insert(db_, "INSERT INTO vault_accounts (app_slug, account, salt, created_at) "
                                 "VALUES (:app, :account, :salt, :at)");
      insert.BindAll({{"app", owner.appSlug}, {"account", owner.account}, {"salt", salt},
                      {"at", UtcNowText(kUtcTimestamp)}});
      insert.Run();
    }
  }
  // Outside the lock: the hash is slow on purpose.
  std::string key = SaltedKeyHex(owner.proof, salt.empty() ? kAbsentAccountSalt : salt);
  // The key is computed even for an unknown account and dropped only here, so that the time taken
  // does not show whether the account exists.
  return salt.empty() ? std::string() : key;
}

std::optional<TVaultCopy> TSuiteStore::StoreVaultCopy(const TVaultOwner& owner, const std::string& machineId,
                                                      const TVaultCopy& about, std::string_view bytes) {
  // Called before the lock below is taken, because VaultProofKey locks the same mutex, which is
  // not recursive.
  const std::string proofKey = VaultProofKey(owner, true);
  {
    std::lock_guard guard(mutex_);
    // Counts by proof key, so each password of an account has its own allowance. With 200 copies
    // stored, the next upload is refused before a file is written.
    sql::Statement count(db_, "SELECT COUNT(*) AS n FROM vault_backups WHERE app_slug = :app AND account = :account "
                              "AND proof_key = :key");
    count.BindAll({{"app", owner.appSlug}, {"account", owner.account}, {"key", proofKey}});
    if (count.Step() && count.Int("n") >= kMostVaultCopies) return std::nullopt;
  }
  // Starts from the caller's description and overwrites the id, size, digest and time, whatever
  // the caller put there.
  TVaultCopy copy = about;
  copy.backupId = BytesToHex(RandomBytes(kBackupIdBytes));
  copy.sizeBytes = static_cast<std::int64_t>(bytes.size());
  copy.sha256 = Sha256Hex(bytes);
  copy.createdAt = UtcNowText(kUtcTimestamp);
  const std::string stored = VaultCopyPath(copy.backupId);
  // Written before the row and outside the lock: a listed copy already has its file, and a large
  // write does not block other requests.
  WriteFileAtomically(stored, bytes, kVaultFileMode);
  try {
    std::lock_guard guard(mutex_);
    sql::Statement insert(db_,
                          "INSERT INTO vault_backups (backup_id, app_slug, account, machine_id, proof_key, filename, "
                          "device_name, app_version, size_bytes, sha256, created_at) VALUES (:id, :app, :account, "
                          ":machine, :key, :file, :device, :version, :size, :sha, :at)");
    insert.BindAll({{"id", copy.backupId},
                    {"app", owner.appSlug},
                    {"account", owner.account},
                    {"machine", machineId},
                    {"key", proofKey},
                    {"file", copy.fileName},
                    {"device", copy.deviceName},
                    {"version", copy.appVersion},
                    {"size", copy.sizeBytes},
                    {"sha", copy.sha256},
                    {"at", copy.createdAt}});
    insert.Run();
  } catch (...) {
    // Without its row nobody could find or delete the file, so a failed insert takes it away again
    // before the exception goes on.
    std::remove(stored.c_str());
    throw;
  }
  return copy;
}

std::vector<TVaultCopy> TSuiteStore::ListVaultCopies(const TVaultOwner& owner) {
  const std::string proofKey = VaultProofKey(owner, false);
  std::vector<TVaultCopy> copies;
  // An unknown account ends here, after the same hashing work as a known one.
  if (proofKey.empty()) return copies;
  std::lock_guard guard(mutex_);
  // Sorted by row id rather than created_at, which counts whole seconds and would leave copies
  // made in the same second in no fixed order.
  sql::Statement query(db_, std::string(kCopyColumns) +
                                "WHERE app_slug = :app AND account = :account AND proof_key = :key ORDER BY id DESC");
  query.BindAll({{"app", owner.appSlug}, {"account", owner.account}, {"key", proofKey}});
  while (query.Step()) copies.push_back(CopyFromRow(query));
  return copies;
}

std::optional<TVaultCopy> TSuiteStore::FindVaultCopy(const TVaultOwner& owner, const std::string& backupId) {
  const std::string proofKey = VaultProofKey(owner, false);
  if (proofKey.empty()) return std::nullopt;
  std::lock_guard guard(mutex_);
  // The id alone is not enough: app, account and proof key must match in the same row, so someone
  // else's id looks like one that does not exist.
  sql::Statement query(db_, std::string(kCopyColumns) +
                                "WHERE backup_id = :id AND app_slug = :app AND account = :account AND proof_key = :key");
  query.BindAll({{"id", backupId}, {"app", owner.appSlug}, {"account", owner.account}, {"key", proofKey}});
  if (!query.Step()) return std::nullopt;
  return CopyFromRow(query);
}

bool TSuiteStore::DeleteVaultCopy(const TVaultOwner& owner, const std::string& backupId) {
  const std::string proofKey = VaultProofKey(owner, false);
  if (proofKey.empty()) return false;
  {
    std::lock_guard guard(mutex_);
    // The owner's conditions are part of the DELETE itself, so no separate lookup is needed and
    // nothing can change between check and removal.
    sql::Statement remove(db_, "DELETE FROM vault_backups WHERE backup_id = :id AND app_slug = :app AND "
                               "account = :account AND proof_key = :key");
    remove.BindAll({{"id", backupId}, {"app", owner.appSlug}, {"account", owner.account}, {"key", proofKey}});
    remove.Run();
    // Reports on the latest change made through this connection, so it must be read before the
    // lock is released; another thread's statement would replace the count. Zero means no row
    // matched, and the file is left alone.
    if (sqlite3_changes(db_.Handle()) == 0) return false;
  }
  // The file goes after its row, so a lookup that starts now no longer finds the copy.
  std::remove(VaultCopyPath(backupId).c_str());
  return true;
}

}  // namespace kodiva::suite_host
