#pragma once
// The update check, the last step of every sync cycle: ask the suite server for the newest
// version, download it when it is newer, verify its digest and leave a script that swaps
// it in when Kodiva stops.

#include <string>

#include "suite/updates/update_script.h"

namespace kodiva {

class TKestroManager;

// Update states beyond the five of the cycle ("up_to_date", "checking", "downloading",
// "ready_to_restart", "offline"), both with the newer version in the latest-version field.
namespace update_status {
inline constexpr const char* kUpToDate = "up_to_date";
inline constexpr const char* kChecking = "checking";
inline constexpr const char* kDownloading = "downloading";
inline constexpr const char* kReadyToRestart = "ready_to_restart";
inline constexpr const char* kOffline = "offline";
// A newer version exists but its manifest gives no download address, or no valid SHA-256
// digest to verify the download with: nothing is downloaded.
inline constexpr const char* kUpdateAvailable = "update_available";
// A newer version exists, but the package manager owns this installation: update through it.
inline constexpr const char* kUsePackageManager = "use_package_manager";
}  // namespace update_status

// The file a download of version goes to: AppSlug + "_" + version + "_" + platform + ".bin",
// with the version reduced to letters, digits, ".", "-" and "_" (it comes from the server).
std::string DownloadedUpdateName(const std::string& appSlug, const std::string& version);

// True when Kodiva must not replace its own executable: installed from the package, a
// folder the user cannot write, or an executable it could not locate.
bool IsPackageManaged(const TUpdateTarget& target);

void RunUpdateCheck(TKestroManager& manager, const TUpdateTarget& target);

}  // namespace kodiva
