#include "suite/backup/restore_backup.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/backup/archive.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/envelope.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/snapshot_restore.h"
#include "suite/devices/notifications.h"
#include "suite/kestro_manager.h"

namespace kodiva {

namespace {

using ordered_json = nlohmann::ordered_json;

struct CheckedEntry {
  std::string name;
  std::string kind;
  Bytes bytes;
};

// The entry's bare file name; empty when it is to be skipped.
std::string EntryName(const ordered_json& entry) {
  std::string raw = JsonBody(entry).Text("name", "");
  if (raw.find("..") != std::string::npos) return "";
  return BareFileName(raw);
}

std::string_view TextMember(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return *it->get_ptr<const std::string*>();
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

bool IsDatabase(const CheckedEntry& entry) {
  std::string lower = ToLower(entry.name);
  return entry.kind == "sqlite" || lower.ends_with(".sqlite3") || lower.ends_with(".db");
}

std::string StoredPassphrase(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  return Trim(LoadBackupConfig(manager).passphrase);
}

}  // namespace

TBackupOutcome RestoreBackup(TKestroManager& manager, const ordered_json& body) {
  JsonBody request(body);
  std::string passphrase = Trim(request.Text("passphrase", ""));
  if (passphrase.size() < kMinPassphraseLength) passphrase = StoredPassphrase(manager);
  if (passphrase.size() < kMinPassphraseLength) return BackupRefusal(backup_msg::kEnterPasswordToRestore, 422);

  std::optional<Bytes> sealed;
  std::string_view dataBase64 = TextMember(body, "dataBase64");  // read in place: it can be large
  std::string filePath = Trim(request.Text("filePath", ""));
  if (!IsBlank(dataBase64)) {
    sealed = Base64Decode(dataBase64);
    if (!sealed) return BackupRefusal(backup_msg::kUploadNotDecodable, 422);
  } else if (!filePath.empty()) {
    sealed = ReadFileBytes(filePath);
    if (!sealed) return BackupRefusal(backup_msg::kSelectedFileUnreadable, 404);
  } else {
    return BackupRefusal(backup_msg::kSelectBackup, 422);
  }

  DecryptResult opened = DecryptBackupText(*sealed, passphrase);
  sealed.reset();
  if (!opened.ok) return BackupRefusal(opened.error, 403);

  ordered_json archive = ordered_json::parse(opened.plaintext, nullptr, false);
  opened.plaintext = {};
  if (!archive.is_object()) return BackupRefusal(backup_msg::kNotABackup, 422);
  JsonBody document(archive);
  if (document.Text("magic", "") != kArchiveMagic) return BackupRefusal(backup_msg::kUnsupportedVersion, 422);
  std::string archiveSlug = ToLower(Trim(document.Text("appSlug", "")));
  if (!archiveSlug.empty() && archiveSlug != manager.AppSlug())
    return BackupRefusal(backup_msg::ForeignApp(archiveSlug, manager.AppSlug()), 422);
  auto files = archive.find("files");
  if (files == archive.end() || !files->is_array()) return BackupRefusal(backup_msg::kNoRestorableFiles, 422);

  // Every entry is checked before anything is written.
  std::vector<CheckedEntry> entries;
  for (ordered_json& entry : *files) {
    if (!entry.is_object()) continue;
    std::string name = EntryName(entry);
    if (name.empty()) continue;
    JsonBody fields(entry);
    std::optional<Bytes> bytes = Base64Decode(fields.Text("dataBase64", ""));
    if (!bytes) return BackupRefusal(backup_msg::EntryUndecodable(name), 422);
    std::string digest = ToLower(Trim(fields.Text("sha256", "")));
    if (!digest.empty() && digest != Sha256Hex(*bytes)) return BackupRefusal(backup_msg::EntryDigestMismatch(name), 422);
    entries.push_back({name, ToLower(Trim(fields.Text("kind", ""))), std::move(*bytes)});
    entry.erase("dataBase64");  // held once, decoded
  }

  int restored = 0;
  std::optional<TBackupOutcome> failure;
  manager.WithLedgerHeld([&] {
    std::lock_guard guard(manager.Lock());
    std::error_code ec;
    std::filesystem::create_directories(manager.DataFolder(), ec);
    bool databaseReplaced = false;
    for (const CheckedEntry& entry : entries) {
      std::string lower = ToLower(entry.name);
      if (lower == data_file::kBackupConfig) continue;  // this installation's password and schedule stay
      std::string target = manager.DataPath(entry.name);
      if (IsDatabase(entry)) {
        FileWriteResult result = RestoreDatabaseFile(target, manager.UpdatesFolder(), entry.bytes);
        if (!result.ok) {
          failure = BackupRefusal(backup_msg::RecordsNotRestored(entry.name, result.error), 500);
          break;
        }
        databaseReplaced = true;
        ++restored;
      } else if (lower.ends_with(".json")) {
        if (WriteFileAtomic(target, entry.bytes, kDataFileRestoreMode).ok) ++restored;
      }
    }
    return databaseReplaced;
  });
  if (failure) return *failure;

  std::string createdAt = document.Text("createdAt", "");
  Notify(manager, manager.AppName() + backup_msg::kRestoredTitle, backup_msg::RestoredBody(restored, createdAt), false,
         "restore");
  return {200, ordered_json{{"ok", true},
                            {"restoredFiles", restored},
                            {"backupCreatedAt", createdAt},
                            {"backupVersion", document.Text("version", "")},
                            {"message", backup_msg::RestoredMessage(createdAt)}}};
}

}  // namespace kodiva
