#pragma once
// The suite server: its default address, the product's identity as sent to it, and the
// path of every call the suite makes to it, in one place.

#include <string>

#include "common/product_identity.h"

namespace kodiva::suite_server {

inline constexpr const char* kDefaultBaseUrl = "https://suite.kodiva.co.ke";  // no trailing "/"
inline constexpr const char* kApiBaseVariable = "KESTRO_API_BASE";
inline constexpr const char* kVaultBaseVariable = "KESTRO_VAULT_BASE";
inline constexpr const char* kProductVersion = product::kVersion;
inline constexpr const char* kPlatformName = product::kPlatformName;

// kDefaultBaseUrl, or the KESTRO_API_BASE override (trimmed, one trailing "/" or "\"
// removed) when it is set and not blank.
std::string ApiBaseUrl();
// The cloud vault's own base: kDefaultBaseUrl, or the KESTRO_VAULT_BASE override (a
// self-hosted suite server). KESTRO_API_BASE does not move the vault.
std::string VaultBaseUrl();

std::string ProductPagePath(const std::string& appSlug);
std::string UpdateManifestPath(const std::string& appSlug);
inline constexpr const char* kSupportTicketPath = "/api/suite/support-ticket";
inline constexpr const char* kErrorReportPath = "/api/suite/error-report";
std::string VaultUploadPath(const std::string& appSlug);
std::string VaultStatusPath(const std::string& appSlug);
std::string VaultDownloadPath(const std::string& appSlug, const std::string& backupId);
std::string VaultDeletePath(const std::string& appSlug, const std::string& backupId);
std::string TeamSyncPushPath(const std::string& appSlug);

}  // namespace kodiva::suite_server
