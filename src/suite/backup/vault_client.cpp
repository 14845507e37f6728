/*
 * Builds the account, JSON bodies and POST that vault calls share. MakeVaultAccount normalises the
 * e-mail and password once, and VaultCredentials turns the account into the members that identify
 * the caller. VaultUploadBody adds the file's details and its bytes to those.
 */
#include "suite/backup/vault_client.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "api/json_reply.h"
#include "common/base64.h"
#include "common/text.h"
#include "suite/backup/messages.h"
#include "suite/backup/vault_proof.h"
#include "suite/kestro_manager.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

std::string TrimmedVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? Trim(value) : std::string();
}

}  // namespace

std::string VaultAccount::Identity() const { return VaultIdentity(email, machineId); }

std::string VaultAccount::Proof() const { return VaultProof(appSlug, Identity(), password); }

VaultAccount MakeVaultAccount(TKestroManager& manager, const std::string& email, const std::string& password) {
  return VaultAccount{manager.AppSlug(), ToLower(Trim(email)), manager.MachineId(), Trim(password)};
}

nlohmann::ordered_json VaultCredentials(const VaultAccount& account, bool proofOnlyWithUsablePassword) {
  nlohmann::ordered_json body{{"email", account.email}, {"machine_id", account.machineId}};
  // With the flag set, a password under 4 characters leaves vault_proof out of the body entirely;
  // without it, the proof is sent whatever the length.
  if (!proofOnlyWithUsablePassword || account.PasswordUsable()) body["vault_proof"] = account.Proof();
  return body;
}

std::string VaultUploadBody(const VaultAccount& account, const std::string& fileName, std::string_view backupBytes) {
  nlohmann::ordered_json head = VaultCredentials(account, false);
  head["filename"] = fileName;
  head["device_name"] = VaultDeviceName();
  head["app_version"] = suite_server::kProductVersion;
  std::string body = DumpJson(head);
  body.pop_back();  // the closing "}": the Base64 member follows
  // One allocation for the whole body: 7 bytes give 4 * (7 / 3 + 1) = 12 Base64 characters, and 24
  // covers the 20 characters of the member's name and closing.
  body.reserve(body.size() + 4 * (backupBytes.size() / 3 + 1) + 24);
  body += ",\"backup_base64\":\"";
  AppendBase64(body, backupBytes);
  body += "\"}";
  return body;
}

HttpResult PostToVault(const std::string& path, const std::string& body, std::chrono::milliseconds limit) {
  return HttpRequest("POST", suite_server::VaultBaseUrl() + path, body, "application/json", "application/json", {},
                     limit);
}

std::string VaultDeviceName() {
  for (const char* variable : {"COMPUTERNAME", "HOSTNAME"})
    if (std::string name = TrimmedVariable(variable); !name.empty()) return name;
  // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
  // it off.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    if (std::string name = Trim(host); !name.empty()) return name;
  return backup_msg::kDefaultDeviceName;
}

}  // namespace kodiva
