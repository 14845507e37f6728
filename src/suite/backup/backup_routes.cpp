/*
 * Translates HTTP calls of the backup screen into work on the settings, the folders and the backup
 * and restore functions, and wraps each result as a JSON reply. Routes that read or change the
 * stored settings take the manager's Lock themselves, and BackupStatusDocument relies on its
 * caller holding it. The status and settings routes both answer with that document, so the screen
 * gets the state as stored after a change. Run now and restore pass their outcome through Send,
 * which keeps the status code chosen there.
 */
#include "suite/backup/backup_routes.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "platform/process.h"
#include "suite/backup/backup_listing.h"
#include "suite/backup/backup_run.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/envelope.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/restore_backup.h"
#include "suite/suite_reply.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

constexpr const char* kPickerTitle = "Choose Backup Folder (Google Drive, OneDrive, Dropbox, USB or PC Folder)";

// getenv returns null for an unset variable, which must not reach the std::string constructor.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

SuiteReply Send(const TBackupOutcome& outcome) { return JsonReply(outcome.reply, outcome.status); }

// Makes two spellings of a folder comparable by text alone: "/srv/x/../b/" and "/srv/b" both
// become "/srv/b". Symbolic links are not resolved, and the input is kept if no absolute path can
// be formed.
std::string ExpandedPath(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return WithoutTrailingSlash(ec ? folder : absolute.lexically_normal().string());
}

// The last line zenity printed: the chosen folder comes after any warnings of the toolkit.
std::string LastLine(const std::string& output) {
  // Trimming first removes the final newline, so "warning\n/srv/b\n" yields "/srv/b" and not an
  // empty last line.
  std::string trimmed = Trim(output);
  std::size_t cut = trimmed.find_last_of('\n');
  return Trim(cut == std::string::npos ? trimmed : trimmed.substr(cut + 1));
}

}  // namespace

ordered_json BackupStatusDocument(TKestroManager& manager) {
  TBackupConfig config = LoadBackupConfig(manager);
  ordered_json view = BackupConfigView(manager, config, manager.LoadIntegrations());
  // These are copies, taken before view is moved into the reply below.
  std::string localFolder = view["localFolder"];
  std::string networkFolder = view["networkFolder"];
  ordered_json backups = ListBackupFolder(localFolder, backup_msg::kOnThisDevice, manager.AppSlug());
  // When both settings name the same folder it is listed once, under the device label; otherwise
  // its backups would appear twice.
  if (!networkFolder.empty() && ExpandedPath(networkFolder) != ExpandedPath(localFolder))
    for (auto& entry : ListBackupFolder(networkFolder, backup_msg::kSharedFolder, manager.AppSlug()))
      backups.push_back(std::move(entry));
  return ordered_json{
      {"ok", true},
      {"config", std::move(view)},
      {"backups", std::move(backups)},
      {"detectedDrives", DetectCloudDrives(CloudDriveCandidates(Variable("HOME"), Variable("USER")), manager.AppSlug())}};
}

SuiteReply BackupStatusRoute(const SuiteCall& call) {
  std::lock_guard guard(call.manager.Lock());
  return JsonReply(BackupStatusDocument(call.manager));
}

SuiteReply BackupConfigRoute(const SuiteCall& call) {
  TKestroManager& manager = call.manager;
  // Held from load to save, so that another holder of the Lock cannot change the settings in
  // between and have its change overwritten.
  std::lock_guard guard(manager.Lock());
  TBackupConfig config = LoadBackupConfig(manager);
  ApplyBackupSettings(config, call.body, manager.DefaultBackupFolder());
  // Checked on the merged settings, so a passphrase stored earlier counts too. Returning before
  // the save leaves the stored settings untouched.
  if (config.enabled && !PassphraseUsable(config.passphrase))
    return RefusalReply(backup_msg::kPasswordBeforeSchedule, 422);
  // Each save restarts the wait: daily backups saved at noon are next due at noon tomorrow. Zero
  // means nothing is planned.
  config.nextBackupEpoch = config.enabled ? Now() + BackupIntervalSeconds(config.interval) : 0;
  SaveBackupConfig(manager, config);
  JsonBody body(call.body);
  // This switch is kept with the integrations, not in the backup settings, and is written only
  // when posted.
  if (body.Has("notificationsEnabled")) {
    ordered_json integrations = manager.LoadIntegrations();
    integrations["notificationsEnabled"] = body.Flag("notificationsEnabled", true);
    manager.SaveIntegrations(integrations);
  }
  return JsonReply(BackupStatusDocument(manager));
}

// Takes no Lock, since the dialog can stay open for up to two minutes and would hold up the other
// routes.
SuiteReply BackupPickFolderRoute(const SuiteCall& call) {
  std::string initialPath = Trim(JsonBody(call.body).Text("initialPath", ""));
  std::vector<std::string> argv = {"zenity", "--file-selection", "--directory", std::string("--title=") + kPickerTitle};
  std::error_code ec;
  // The trailing slash makes zenity open inside the folder instead of selecting it within its
  // parent.
  if (!initialPath.empty() && std::filesystem::is_directory(initialPath, ec))
    argv.push_back("--filename=" + WithoutTrailingSlash(initialPath) + "/");
  ProcessResult picked = RunProcessCapture(argv, kFolderPickerTimeLimitMs);
  std::string path = LastLine(picked.output);
  // Anything other than success with a path is answered as a cancelled choice.
  if (picked.Succeeded() && !path.empty()) return JsonReply({{"ok", true}, {"path", path}});
  return JsonReply({{"ok", false}, {"cancelled", true}});
}

SuiteReply BackupDownloadRoute(const SuiteCall& call) {
  std::string raw = QueryParam(call.query, "file");
  std::string name = BareFileName(raw);
  // The ".." test looks at the raw parameter, so such a request is refused outright instead of
  // being reduced to its last part. The extension test limits downloads to backup files.
  if (name.empty() || raw.find("..") != std::string::npos || !ToLower(name).ends_with(kBackupExtension))
    return RefusalReply(backup_msg::kInvalidFileName, 422);
  std::string localFolder, networkFolder;
  {
    // The Lock covers only the reading of the settings; the file itself, which may be large or on
    // a slow share, is read after its release.
    std::lock_guard guard(call.manager.Lock());
    TBackupConfig config = LoadBackupConfig(call.manager);
    localFolder = Trim(config.localFolder);
    if (localFolder.empty()) localFolder = call.manager.DefaultBackupFolder();
    networkFolder = Trim(config.networkFolder);
  }
  auto inFolder = [&](const std::string& folder) { return WithoutTrailingSlash(folder) + "/" + name; };
  std::string path;
  std::error_code ec;
  // A source containing "network" goes straight to the second folder if one is set. Otherwise the
  // device folder is tried first and the second folder serves when the file is missing there.
  if (ToLower(QueryParam(call.query, "source")).find("network") != std::string::npos && !networkFolder.empty())
    path = inFolder(networkFolder);
  else if (path = inFolder(localFolder); !std::filesystem::exists(path, ec) && !networkFolder.empty())
    path = inFolder(networkFolder);
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return RefusalReply(backup_msg::kFileNotFound, 404);
  return JsonReply({{"ok", true}, {"fileName", name}, {"sizeBytes", bytes->size()}, {"dataBase64", Base64Encode(*bytes)}});
}

SuiteReply BackupRunNowRoute(const SuiteCall& call) {
  JsonBody body(call.body);
  TBackupRequest request{.passphrase = body.Text("passphrase", ""),
                         .localFolder = body.Text("localFolder", ""),
                         .networkFolder = body.Text("networkFolder", ""),
                         .cloudEmail = body.Text("cloudEmail", ""),
                         .scheduled = false,
                         .returnData = body.Flag("downloadBase64", false),
                         .upload = body.Flag("uploadToCloud", false)};
  return Send(RunBackup(call.manager, request));
}

SuiteReply BackupRestoreRoute(const SuiteCall& call) { return Send(RestoreBackup(call.manager, call.body)); }

}  // namespace kodiva
