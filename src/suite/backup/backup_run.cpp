/*
 * Carries out a backup from settings to notification, and decides when a scheduled one is due.
 * RunBackup copies the settings under the manager's Lock, seals the data folder into the device
 * folder, then makes the optional second and cloud copies from that finished file. Only the device
 * copy decides between success and failure; trouble with the others turns the status into a
 * warning. The settings are loaded afresh before the outcome is recorded, because they may have
 * changed during the run. BackupTick claims a due run under the Lock and starts it after releasing
 * it.
 */
#include "suite/backup/backup_run.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "suite/backup/archive.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/envelope.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/vault_upload.h"
#include "suite/devices/notifications.h"
#include "suite/kestro_manager.h"

namespace kodiva {

namespace {

// A value of only spaces counts as not given, so it falls back to the stored one. The result is
// trimmed in both cases.
std::string Resolved(const std::string& input, const std::string& stored) {
  return Trim(Trim(input).empty() ? stored : input);
}

// An empty folder gives the bare file name, not a path at the root.
std::string InFolder(const std::string& folder, const std::string& fileName) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') return folder + "/" + fileName;
  return folder + fileName;
}

struct SealedFile {
  int packedFiles = 0;
  std::size_t sizeBytes = 0;
};

// Streams snapshot -> archive -> keystream -> Base64 into the file, which appears whole
// at its path only when complete. Throws with the reason when the file cannot be written.
SealedFile SealDataFolderInto(const TKestroManager& manager, const std::string& path, const std::string& passphrase,
                              const std::string& createdAt) {
  // Turned into an exception so that the caller handles a missing folder and a failed write in one
  // place.
  if (auto refusal = EnsureFolderOf(path)) throw std::runtime_error(*refusal);
  FileEnvelopeSink sink(path, kBackupFileMode);
  TEnvelopeWriter envelope(passphrase, sink);
  SealedFile sealed;
  sealed.packedFiles = PackDataFolder(manager, createdAt, [&](std::string_view text) { envelope.Add(text); });
  // The order matters: Finish completes the envelope, and only then may Commit put the file at its
  // path. An exception before Commit skips it, so no partial backup shows up under the final name.
  envelope.Finish();
  sink.Commit();
  sealed.sizeBytes = sink.Size();
  return sealed;
}

// Records a failed device write, notifies the user and builds the 500 reply. The time of the next
// run is left alone, so a failed scheduled run waits for the slot BackupTick already set.
TBackupOutcome Failure(TKestroManager& manager, const std::string& localFolder, const std::string& error,
                       const std::string& now) {
  {
    std::lock_guard guard(manager.Lock());
    TBackupConfig config = LoadBackupConfig(manager);
    config.lastBackupAt = now;
    config.lastBackupStatus = "error";
    config.lastBackupMessage = backup_msg::kLocalWriteFailed + error;
    SaveBackupConfig(manager, config);
  }
  Notify(manager, manager.AppName() + backup_msg::kFailedTitle, backup_msg::CouldNotSaveBody(localFolder, error), false,
         "error");
  return BackupRefusal(backup_msg::CouldNotSave(localFolder, error), 500);
}

}  // namespace

TBackupOutcome RunBackup(TKestroManager& manager, const TBackupRequest& request) {
  std::string passphrase, localFolder, networkFolder, cloudEmail;
  bool upload = false;
  std::int64_t keepCount = 0;
  {
    // The run works on these copies and does not hold the Lock while it packs, copies and uploads.
    std::lock_guard guard(manager.Lock());
    TBackupConfig config = LoadBackupConfig(manager);
    passphrase = Resolved(request.passphrase, config.passphrase);
    localFolder = Resolved(request.localFolder, config.localFolder);
    if (localFolder.empty()) localFolder = manager.DefaultBackupFolder();
    networkFolder = Resolved(request.networkFolder, config.networkFolder);
    cloudEmail = ToLower(Resolved(request.cloudEmail, config.cloudEmail));
    // A request can add an upload to a run but cannot turn off one that the settings ask for.
    upload = request.upload || config.remoteCloudEnabled;
    keepCount = config.keepCount;
  }
  // The text is already trimmed here, so this is the same rule as PassphraseUsable. It is checked
  // before anything is written.
  if (passphrase.size() < kMinPassphraseLength)
    return BackupRefusal(backup_msg::kEnterPasswordToBackUp, 422);

  std::time_t started = Now();
  std::string now = NowLocalText("%Y-%m-%d %H:%M:%S");
  std::string fileName = BackupFileName(manager.AppSlug(), started);
  std::string localPath = InFolder(localFolder, fileName);
  SealedFile sealed;
  try {
    sealed = SealDataFolderInto(manager, localPath, passphrase, now);
  } catch (const std::exception& error) {
    return Failure(manager, localFolder, error.what(), now);
  }
  // Pruning waits until the new file is complete, so a failed run never costs an older backup.
  PruneBackups(localFolder, manager.AppSlug(), keepCount);

  bool networkSaved = false;
  std::string networkPath, networkError;
  if (!networkFolder.empty()) {
    // Copies the sealed file instead of sealing again, so both folders hold the same bytes. The
    // second folder is pruned only after its copy succeeded.
    FileWriteResult copied = CopyFileAtomic(localPath, InFolder(networkFolder, fileName));
    networkSaved = copied.ok;
    networkError = copied.error;
    if (networkSaved) {
      networkPath = InFolder(networkFolder, fileName);
      PruneBackups(networkFolder, manager.AppSlug(), keepCount);
    }
  }
  bool cloudSaved = false;
  std::string cloudError;
  if (upload) {
    VaultUploadResult uploaded = UploadBackupToVault(manager, fileName, cloudEmail, passphrase, localPath);
    cloudSaved = uploaded.ok;
    cloudError = uploaded.error;
  }

  std::string status = "ok";
  std::string message;
  // Reached with no second folder or with a good copy in it. For example, networkSaved false and
  // cloudSaved true selects kSavedDeviceAndCloud.
  if (networkFolder.empty() || networkSaved) {
    const char* prefix = networkSaved && cloudSaved ? backup_msg::kSavedEverywhere
                         : cloudSaved               ? backup_msg::kSavedDeviceAndCloud
                         : networkSaved             ? backup_msg::kSavedDeviceAndDrive
                                                    : backup_msg::kSavedDevice;
    message = prefix + fileName + ").";
  } else {
    status = "warning";
    message = backup_msg::DriveUnreachable(fileName, networkError);
  }
  if (upload && !cloudSaved && !cloudError.empty()) {
    status = "warning";
    // Appended, so a message about an unreachable drive stays in front of the cloud error.
    message += backup_msg::kRemoteCloudNote + cloudError;
  }

  {
    // Loading again keeps settings that were saved during the run. Only values given in the
    // request are remembered; writing back the stored ones would undo such changes.
    std::lock_guard guard(manager.Lock());
    TBackupConfig config = LoadBackupConfig(manager);
    if (!Trim(request.passphrase).empty()) config.passphrase = passphrase;
    if (!Trim(request.localFolder).empty()) config.localFolder = localFolder;
    if (!Trim(request.networkFolder).empty()) config.networkFolder = networkFolder;
    if (!Trim(request.cloudEmail).empty()) config.cloudEmail = cloudEmail;
    if (cloudSaved) config.lastCloudBackupAt = now;
    config.lastBackupAt = now;
    config.lastBackupStatus = status;
    config.lastBackupMessage = message;
    config.lastBackupFile = localPath;
    // A run on demand also moves the schedule: with a daily interval, one that ends at 10:00 puts
    // the next at 10:00 tomorrow.
    if (config.enabled) config.nextBackupEpoch = Now() + BackupIntervalSeconds(config.interval);
    SaveBackupConfig(manager, config);
  }
  Notify(manager, manager.AppName() + (request.scheduled ? backup_msg::kScheduledSavedTitle : backup_msg::kSavedTitle),
         message, false, "backup");

  ordered_json reply = {{"ok", true},
                        {"fileName", fileName},
                        {"localPath", localPath},
                        {"networkPath", networkPath},
                        {"networkSaved", networkSaved},
                        {"cloudSaved", cloudSaved},
                        {"cloudError", cloudError},
                        {"packedFiles", sealed.packedFiles},
                        {"sizeBytes", sealed.sizeBytes},
                        {"status", status},
                        {"message", message}};
  if (request.returnData) {
    // The backup has already succeeded here, so if the file cannot be read back the reply carries
    // an empty text and stays ok.
    std::optional<std::string> bytes = ReadFileBytes(localPath);
    reply["dataBase64"] = bytes ? Base64Encode(*bytes) : "";
  }
  return {200, std::move(reply)};
}

void PruneBackups(const std::string& folder, const std::string& appSlug, std::int64_t keep) {
  std::string trimmed = Trim(folder);
  std::error_code ec;
  if (keep < 2 || trimmed.empty() || !std::filesystem::is_directory(trimmed, ec)) return;
  // The underscore keeps applications apart whose names begin alike: "app_" does not match
  // "app2_...".
  std::string prefix = ToLower(appSlug) + "_";
  std::vector<std::filesystem::path> backups;
  for (std::filesystem::directory_iterator it(trimmed, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = ToLower(it->path().filename().string());
    if (it->is_regular_file(ec) && name.starts_with(prefix) && name.ends_with(kBackupExtension))
      backups.push_back(it->path());
  }
  std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
    return ToLower(a.filename().string()) < ToLower(b.filename().string());
  });
  // Goes from the oldest name up. With 5 backups and keep 3, i = 0 and 1 are removed and 2 + 3 < 5
  // ends the loop. Adding keep to i, not subtracting it from the size, avoids unsigned wraparound
  // when there are fewer files than keep.
  for (std::size_t i = 0; i + static_cast<std::size_t>(keep) < backups.size(); ++i)
    std::filesystem::remove(backups[i], ec);  // a failed delete waits for the next run
}

void BackupTick(TKestroManager& manager) {
  std::time_t now = Now();
  bool due = false;
  {
    std::lock_guard guard(manager.Lock());
    TBackupConfig config = LoadBackupConfig(manager);
    // An epoch below 1 means no time was ever set, and such a run is due at once.
    if (config.enabled && PassphraseUsable(config.passphrase) &&
        (config.nextBackupEpoch < 1 || config.nextBackupEpoch <= now)) {
      // Saved before the run starts, so a tick during a long run does not start a second one.
      // Counting from now, not from the missed time, makes one run of several missed while the
      // program was off.
      config.nextBackupEpoch = now + BackupIntervalSeconds(config.interval);
      SaveBackupConfig(manager, config);
      due = true;
    }
  }
  // Called without the Lock because RunBackup takes it itself. The empty texts of the request
  // select the stored values.
  if (due) RunBackup(manager, TBackupRequest{.scheduled = true});
}

}  // namespace kodiva
