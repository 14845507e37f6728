#include "suite/suite_server.h"

#include <cstdlib>

#include "common/text.h"
#include "suite/suite_text.h"

namespace kodiva::suite_server {

std::string ApiBaseUrl() {
  const char* value = std::getenv(kApiBaseVariable);
  if (!value || Trim(value).empty()) return kDefaultBaseUrl;
  return WithoutTrailingSlash(value);
}

std::string ProductPagePath(const std::string& appSlug) { return "/apps/" + appSlug; }

std::string UpdateManifestPath(const std::string& appSlug) {
  return "/api/suite/" + appSlug + "/update-manifest?os=" + kPlatformName + "&current=" + kProductVersion;
}

std::string VaultUploadPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-backup/upload"; }
std::string VaultStatusPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-backup/status"; }
std::string VaultDownloadPath(const std::string& appSlug, const std::string& backupId) {
  return "/api/suite/" + appSlug + "/cloud-backup/download/" + backupId;
}
std::string VaultDeletePath(const std::string& appSlug, const std::string& backupId) {
  return "/api/suite/" + appSlug + "/cloud-backup/delete/" + backupId;
}
std::string TeamSyncPushPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-sync/push"; }

}  // namespace kodiva::suite_server
