/*
 * Builds the addresses of the suite server from two parts: a base that an environment variable can
 * replace, and a path that starts with "/", so the two join as plain text. The base is read anew
 * at each call. Backup ids are encoded, while app slugs go into the path as they are.
 */
#include "suite/suite_server.h"

#include <cstdlib>

#include "common/text.h"
#include "suite/suite_text.h"

namespace kodiva::suite_server {

namespace {

std::string BaseUrlFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || Trim(value).empty()) return kDefaultBaseUrl;
  return WithoutTrailingSlash(value);
}

}  // namespace

std::string ApiBaseUrl() { return BaseUrlFrom(kApiBaseVariable); }
std::string VaultBaseUrl() { return BaseUrlFrom(kVaultBaseVariable); }

std::string ProductPagePath(const std::string& appSlug) { return "/apps/" + appSlug; }

std::string UpdateManifestPath(const std::string& appSlug) {
  // This path already has a query, so a further parameter must be added with "&".
  return "/api/suite/" + appSlug + "/update-manifest?os=" + kPlatformName + "&current=" + kProductVersion;
}

std::string VaultUploadPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-backup/upload"; }
std::string VaultStatusPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-backup/status"; }
// The id is the user's text: encoded, so it stays one path segment.
std::string VaultDownloadPath(const std::string& appSlug, const std::string& backupId) {
  return "/api/suite/" + appSlug + "/cloud-backup/download/" + UrlEncode(backupId);
}
std::string VaultDeletePath(const std::string& appSlug, const std::string& backupId) {
  return "/api/suite/" + appSlug + "/cloud-backup/delete/" + UrlEncode(backupId);
}
std::string TeamSyncPushPath(const std::string& appSlug) { return "/api/suite/" + appSlug + "/cloud-sync/push"; }

}  // namespace kodiva::suite_server
