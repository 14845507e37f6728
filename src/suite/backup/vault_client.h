#pragma once
// The desktop's side of the cloud vault on the suite server: who is asking, the request
// bodies, and the POST that carries them. Every call is JSON in and JSON out.

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http_client.h"

namespace kodiva {

class TKestroManager;

// Uploads and downloads carry whole backups: they get longer than an ordinary call.
inline constexpr std::chrono::minutes kVaultTransferLimit{10};
inline constexpr std::size_t kVaultProofMinPassword = 4;

struct VaultAccount {
  std::string appSlug;
  std::string email;  // trimmed, lower-cased; may be empty
  std::string machineId;
  std::string password;  // trimmed

  std::string Identity() const;
  std::string Proof() const;
  bool PasswordUsable() const { return password.size() >= kVaultProofMinPassword; }
};

VaultAccount MakeVaultAccount(TKestroManager& manager, const std::string& email, const std::string& password);

// {"email", "machine_id"} and "vault_proof" (always, or only with a usable password).
nlohmann::ordered_json VaultCredentials(const VaultAccount& account, bool proofOnlyWithUsablePassword);

// The upload body with "backup_base64" written straight in (it is the largest member).
std::string VaultUploadBody(const VaultAccount& account, const std::string& fileName, std::string_view backupBytes);

// POST of a JSON body to the vault's base address followed by path.
HttpResult PostToVault(const std::string& path, const std::string& body,
                       std::chrono::milliseconds limit = kHttpRequestLimit);

// COMPUTERNAME, else HOSTNAME, else the system's host name, each trimmed; else a fixed name.
std::string VaultDeviceName();

}  // namespace kodiva
