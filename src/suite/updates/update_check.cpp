/*
 * Carries one update check from the manifest request to a prepared swap script, recording each
 * stage in the manager's update state. RunUpdateCheck claims the check through BeginCheck, fetches
 * the manifest and hands it to ProcessManifest, which compares versions, downloads, verifies the
 * digest and writes the script. The state is shared, so it is changed under the manager's lock,
 * which is released during the manifest request, the download and the hashing.
 */
#include "suite/updates/update_check.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "common/json_read.h"
#include "common/text.h"
#include "common/versions.h"
#include "platform/file_sha256.h"
#include "platform/http_client.h"
#include "suite/devices/notifications.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

void SetStatus(TKestroManager& manager, const char* status) {
  std::lock_guard guard(manager.Lock());
  manager.UpdateState().status = status;
}

// The check failed before it learnt anything: offline, unless something else moved the state on.
void MarkOfflineIfChecking(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  if (manager.UpdateState().status == update_status::kChecking) manager.UpdateState().status = update_status::kOffline;
}

// Starts the check unless a verified update already waits for the restart.
bool BeginCheck(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  TUpdateState& state = manager.UpdateState();
  // Both conditions are needed: the ready status without a script path does not block a new check.
  if (state.status == update_status::kReadyToRestart && !state.pendingUpdateScript.empty()) return false;
  state.status = update_status::kChecking;
  return true;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void ProcessManifest(TKestroManager& manager, const TUpdateTarget& target, const ordered_json& manifestObject) {
  JsonBody manifest(manifestObject);
  // A manifest without a version falls back to the running one, which compares as equal and ends
  // the check as up to date.
  const std::string latest = Trim(manifest.Text("latest_version", suite_server::kProductVersion));
  {
    std::lock_guard guard(manager.Lock());
    manager.UpdateState().latestVersion = latest;
    manager.UpdateState().releaseNotes = manifest.Text("release_notes", "");
  }
  if (CompareVersions(latest, suite_server::kProductVersion) <= 0) return SetStatus(manager, update_status::kUpToDate);

  const std::string url = Trim(manifest.Text("binary_update_url", ""));
  const std::string expected = ToLower(Trim(manifest.Text("binary_sha256", "")));
  // Without a digest to check it against, a download could be anything: it is not fetched.
  if (url.empty() || !IsSha256Hex(expected)) return SetStatus(manager, update_status::kUpdateAvailable);
  // Tested after the digest, so a packaged installation whose manifest lacks a valid digest
  // reports update_available instead.
  if (IsPackageManaged(target)) return SetStatus(manager, update_status::kUsePackageManager);

  SetStatus(manager, update_status::kDownloading);
  const std::string downloaded = manager.UpdatesFolder() + "/" + DownloadedUpdateName(manager.AppSlug(), latest);
  if (!DownloadFile(url, downloaded)) return SetStatus(manager, update_status::kUpToDate);
  // The comparison is exact text, which is why the expected digest was trimmed and lowercased
  // above. It must come before WriteUpdateScript, so that a file with another digest is never
  // handed to the script.
  if (FileSha256(downloaded) != expected) {
    RemoveQuietly(downloaded);
    return SetStatus(manager, update_status::kUpToDate);
  }
  {
    // Script path and status change under one lock, so BeginCheck cannot see the ready status
    // before its script is recorded.
    std::lock_guard guard(manager.Lock());
    manager.UpdateState().pendingUpdateScript = WriteUpdateScript(manager.UpdatesFolder(), target, downloaded);
    manager.UpdateState().status = update_status::kReadyToRestart;
  }
  Notify(manager, suite_msg::UpdateReadyTitle(manager.AppName(), latest), suite_msg::kUpdateReadyBody, false,
         "update");
}

}  // namespace

// Dropping other characters keeps path separators out of the name: version "2.1 /b" becomes
// "2.1b", so the version cannot lead the download out of the updates folder.
std::string DownloadedUpdateName(const std::string& appSlug, const std::string& version) {
  std::string safe;
  for (char c : version)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_')
      safe += c;
  return appSlug + "_" + safe + "_" + suite_server::kPlatformName + ".bin";
}

bool IsPackageManaged(const TUpdateTarget& target) {
  if (target.installedFromPackage || target.executable.empty()) return true;  // nothing Kodiva may replace
  std::string folder = std::filesystem::path(target.executable).parent_path().string();
  // The folder's permission is tested, not the file's, because on POSIX systems the folder governs
  // replacing an entry. A bare file name has no parent path and stands for the current folder.
  return access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

void RunUpdateCheck(TKestroManager& manager, const TUpdateTarget& target) {
  if (!BeginCheck(manager)) return;
  JsonCallResult reply = JsonRequest(
      "GET", TKestroManager::ApiBaseUrl() + suite_server::UpdateManifestPath(manager.AppSlug()), "");
  // A failed request gives a null value, which is no object, so it ends in the same branch as an
  // unreadable manifest.
  ordered_json manifest = reply.ok ? ordered_json::parse(reply.body, nullptr, false) : ordered_json();
  if (!manifest.is_object()) return MarkOfflineIfChecking(manager);
  try {
    ProcessManifest(manager, target, manifest);
  } catch (...) {
    MarkOfflineIfChecking(manager);
  }
}

}  // namespace kodiva
