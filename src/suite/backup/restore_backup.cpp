/*
 * Restores a backup from an upload or a file into the data folder. RestoreBackup settles the
 * passphrase and the source, then RestoreFrom verifies the envelope, parses the decrypted archive
 * and checks its entries before the first data file is replaced. The writing happens in one pass
 * under the ledger and the manager's lock, and a notification follows after it. Refusals carry 403
 * for what the envelope rejects, 404 for an unreadable file, 422 for unusable content or input and
 * 500 for a database that could not be written.
 */
#include "suite/backup/restore_backup.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/backup/archive.h"
#include "suite/backup/archive_reader.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/envelope.h"
#include "suite/backup/envelope_reader.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/snapshot_restore.h"
#include "suite/devices/notifications.h"
#include "suite/kestro_manager.h"

namespace kodiva {

namespace {

using ordered_json = nlohmann::ordered_json;

// An entry that passed the checks, with its data in memory or in a spool file.
struct CheckedEntry {
  std::string name;
  std::string kind;
  // Borrowed from the reader, so an entry must not outlive it. Null means that bytes holds the
  // data; otherwise bytes stays empty.
  const TStreamedEntryData* streamed = nullptr;
  Bytes bytes;
};

// The entry's bare file name; empty when it is to be skipped.
std::string EntryName(const ordered_json& entry) {
  std::string raw = JsonBody(entry).Text("name", "");
  // Two dots anywhere rule the entry out, so "a..b.json" is skipped as well as a path that climbs.
  if (raw.find("..") != std::string::npos) return "";
  return BareFileName(raw);
}

// Gives a view into the document itself, valid while that text stays unchanged. A missing member,
// or one that is not text, gives an empty view.
std::string_view TextMember(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return *it->get_ptr<const std::string*>();
}

bool IsAllWhitespace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

bool IsDatabase(const CheckedEntry& entry) {
  std::string lower = ToLower(entry.name);
  // Either sign is enough: a kind of sqlite counts whatever the name, and "ledger.DB" counts
  // whatever the kind.
  return entry.kind == "sqlite" || lower.ends_with(".sqlite3") || lower.ends_with(".db");
}

std::string StoredPassphrase(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  return Trim(LoadBackupConfig(manager).passphrase);
}

// What an entry's data amounts to, streamed or from the document.
struct EntryData {
  const TStreamedEntryData* streamed = nullptr;
  std::optional<Bytes> bytes;
  bool Decoded() const { return streamed ? streamed->decoded : bytes.has_value(); }
  // Call only after Decoded() is true: with no stream, dereferencing an empty bytes is undefined.
  std::string Sha256() const { return streamed ? streamed->sha256 : Sha256Hex(*bytes); }
};

FileWriteResult RestoreDatabase(TKestroManager& manager, const std::string& target, const CheckedEntry& entry) {
  if (!entry.streamed) return RestoreDatabaseFile(target, manager.UpdatesFolder(), entry.bytes);
  // Without a spool file there is nothing to copy from, so the stored spoolError becomes the
  // result.
  if (entry.streamed->spoolPath.empty()) return {false, entry.streamed->spoolError};
  return RestoreDatabaseFileFrom(target, manager.UpdatesFolder(), entry.streamed->spoolPath);
}

bool RestoreStore(const std::string& target, const CheckedEntry& entry) {
  if (!entry.streamed) return WriteFileAtomic(target, entry.bytes, kDataFileRestoreMode).ok;
  return !entry.streamed->spoolPath.empty() &&
         CopyFileAtomic(entry.streamed->spoolPath, target, kDataFileRestoreMode).ok;
}

// Opens the sealed bytes, checks the archive and every entry before anything is written,
// then writes. Entry data is decoded into spool files beside the data files as it is read.
TBackupOutcome RestoreFrom(TKestroManager& manager, const SealedSource& sealed, const std::string& passphrase) {
  TEnvelopeReader envelope(sealed);
  if (std::optional<std::string> refusal = envelope.Verify(passphrase)) return BackupRefusal(*refusal, 403);

  std::error_code ec;
  std::filesystem::create_directories(manager.DataFolder(), ec);
  TArchiveReader reader([&] { return envelope.NextPlaintext(); }, manager.DataFolder());
  bool parsed = reader.Read();
  // Decryption ran after Verify, so the envelope is asked again now that the archive has been read
  // and no data file has been replaced yet.
  if (parsed && !envelope.StillIntact()) return BackupRefusal(backup_msg::kWrongPasswordOrDamaged, 403);
  ordered_json& archive = reader.Document();
  if (!parsed || !archive.is_object()) return BackupRefusal(backup_msg::kNotABackup, 422);
  JsonBody document(archive);
  if (document.Text("magic", "") != kArchiveMagic) return BackupRefusal(backup_msg::kUnsupportedVersion, 422);
  std::string archiveSlug = ToLower(Trim(document.Text("appSlug", "")));
  if (!archiveSlug.empty() && archiveSlug != manager.AppSlug())
    return BackupRefusal(backup_msg::ForeignApp(archiveSlug, manager.AppSlug()), 422);
  auto files = archive.find("files");
  if (files == archive.end() || !files->is_array()) return BackupRefusal(backup_msg::kNoRestorableFiles, 422);

  // Every entry is checked before anything is written.
  std::vector<CheckedEntry> entries;
  // The index counts skipped entries too, because Streamed takes the position in files.
  for (std::size_t index = 0; index < files->size(); ++index) {
    ordered_json& entry = (*files)[index];
    if (!entry.is_object()) continue;
    std::string name = EntryName(entry);
    if (name.empty()) continue;
    JsonBody fields(entry);
    EntryData data{reader.Streamed(index), std::nullopt};
    if (!data.streamed) data.bytes = Base64Decode(fields.Text("dataBase64", ""));
    if (!data.Decoded()) return BackupRefusal(backup_msg::EntryUndecodable(name), 422);
    std::string digest = ToLower(Trim(fields.Text("sha256", "")));
    // The comparison needs a digest in the entry. That text is lower-cased first, to match what
    // Sha256Hex returns.
    if (!digest.empty() && digest != data.Sha256()) return BackupRefusal(backup_msg::EntryDigestMismatch(name), 422);
    entries.push_back({name, ToLower(Trim(fields.Text("kind", ""))), data.streamed,
                       data.bytes ? std::move(*data.bytes) : Bytes()});
    entry.erase("dataBase64");  // held once, decoded
  }

  int restored = 0;
  std::optional<TBackupOutcome> failure;
  // The ledger is taken first and the manager's lock inside it; code that needs both must keep
  // this order, or two threads could block each other. The callback returns whether a database was
  // replaced, even if a later entry fails.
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
        FileWriteResult result = RestoreDatabase(manager, target, entry);
        if (!result.ok) {
          failure = BackupRefusal(backup_msg::RecordsNotRestored(entry.name, result.error), 500);
          // Ends the loop at the first failed database; entries before it stay restored.
          break;
        }
        databaseReplaced = true;
        ++restored;
      } else if (lower.ends_with(".json")) {
        // A store that cannot be written only lowers the count. Entries that are neither database
        // nor .json are passed over, so app.db, a.json and b.txt give 2 at most.
        if (RestoreStore(target, entry)) ++restored;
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

}  // namespace

TBackupOutcome RestoreBackup(TKestroManager& manager, const ordered_json& body) {
  JsonBody request(body);
  std::string passphrase = Trim(request.Text("passphrase", ""));
  // A passphrase below the minimum is treated like none, and the stored one takes its place. The
  // test after it covers a stored one that is also too short.
  if (passphrase.size() < kMinPassphraseLength) passphrase = StoredPassphrase(manager);
  if (passphrase.size() < kMinPassphraseLength) return BackupRefusal(backup_msg::kEnterPasswordToRestore, 422);

  std::string_view dataBase64 = TextMember(body, "dataBase64");  // read in place: it can be large
  std::string filePath = Trim(request.Text("filePath", ""));
  try {
    // An upload wins over filePath when both are given; blank text counts as no upload.
    if (!IsAllWhitespace(dataBase64)) {
      // An upload is in memory already; the same reader takes it from there.
      std::optional<Bytes> uploaded = Base64Decode(dataBase64);
      if (!uploaded) return BackupRefusal(backup_msg::kUploadNotDecodable, 422);
      return RestoreFrom(manager, MemorySource(*uploaded), passphrase);
    }
    if (filePath.empty()) return BackupRefusal(backup_msg::kSelectBackup, 422);
    std::unique_ptr<FileSource> file = FileSource::Open(filePath);
    if (!file) return BackupRefusal(backup_msg::kSelectedFileUnreadable, 404);
    return RestoreFrom(manager, *file, passphrase);
  } catch (const SealedSourceError&) {
    // Covers source errors thrown during the restore, with the same answer as for a file that does
    // not open.
    return BackupRefusal(backup_msg::kSelectedFileUnreadable, 404);
  }
}

}  // namespace kodiva
