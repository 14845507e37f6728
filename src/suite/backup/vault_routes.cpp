/*
 * Answers vault requests by forwarding them to the suite server under the account that AccountFor
 * settles from the body and the saved settings. Listing and deleting pass the server's answer on
 * unchanged. Restoring downloads a copy and hands its Base64 text, with the same password, to
 * RestoreBackup. Input checks come before any network call, so a missing id or short password is
 * refused without contacting the server.
 */
#include "suite/backup/vault_routes.h"

#include <mutex>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/messages.h"
#include "suite/backup/restore_backup.h"
#include "suite/backup/vault_client.h"
#include "suite/kestro_manager.h"
#include "suite/suite_reply.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

// The body's "cloudEmail" and "passphrase", each filled from the backup settings when empty.
VaultAccount AccountFor(const SuiteCall& call) {
  JsonBody body(call.body);
  std::string email = ToLower(Trim(body.Text("cloudEmail", "")));
  std::string password = Trim(body.Text("passphrase", ""));
  {
    // Held just while the settings are read; the slow network calls that follow run without the
    // manager's lock.
    std::lock_guard guard(call.manager.Lock());
    TBackupConfig config = LoadBackupConfig(call.manager);
    if (email.empty()) email = ToLower(Trim(config.cloudEmail));
    if (password.empty()) password = Trim(config.passphrase);
  }
  return MakeVaultAccount(call.manager, email, password);
}

std::string BackupIdOf(const SuiteCall& call) { return Trim(JsonBody(call.body).Text("backupId", "")); }

// The suite server's answer as it came, status included.
SuiteReply Relayed(const HttpResult& sent) { return JsonTextReply(sent.body, static_cast<int>(sent.status)); }

}  // namespace

SuiteReply VaultStatusRoute(const SuiteCall& call) {
  VaultAccount account = AccountFor(call);
  HttpResult sent = PostToVault(suite_server::VaultStatusPath(account.appSlug),
                                DumpJson(VaultCredentials(account, true)));
  // 503 stands for a request that got no usable answer; an error status sent by the server is
  // relayed instead.
  if (!sent.ok) return RefusalReply(backup_msg::kVaultListUnreachable, 503);
  return Relayed(sent);
}

SuiteReply VaultRestoreRoute(const SuiteCall& call) {
  std::string backupId = BackupIdOf(call);
  if (backupId.empty()) return RefusalReply(backup_msg::kVaultSelectBackup, 422);
  VaultAccount account = AccountFor(call);
  if (!account.PasswordUsable()) return RefusalReply(backup_msg::kVaultRestorePassword, 422);

  ordered_json request = VaultCredentials(account, false);
  request["as_json"] = true;
  HttpResult sent = PostToVault(suite_server::VaultDownloadPath(account.appSlug, backupId), DumpJson(request),
                                kVaultTransferLimit);
  if (!sent.ok) return RefusalReply(backup_msg::kVaultDownloadUnreachable, 503);
  // An error answer holds no copy to restore, so a 404 from the vault reaches the caller as that
  // 404 with its own text.
  if (sent.status < 200 || sent.status > 299) return Relayed(sent);

  // Parsing without exceptions yields a discarded value for bad JSON, which fails the is_object
  // test and becomes a 502.
  ordered_json reply = ordered_json::parse(sent.body, nullptr, false);
  // A download can hold a whole backup, so each earlier form is released once the next exists: the
  // raw body here, the parsed reply below.
  sent.body.clear();
  sent.body.shrink_to_fit();
  if (!reply.is_object()) return RefusalReply(backup_msg::kVaultUnreadable, 502);
  auto copy = reply.find("backup_base64");
  // A missing member, one that is not text and a blank one all end as empty text, answered with
  // 404.
  std::string dataBase64 = copy != reply.end() && copy->is_string() ? Trim(copy->get<std::string>()) : "";
  reply = nullptr;
  if (dataBase64.empty()) return RefusalReply(backup_msg::kVaultEmptyCopy, 404);

  ordered_json restore{{"dataBase64", std::move(dataBase64)}, {"passphrase", account.password}};
  TBackupOutcome outcome = RestoreBackup(call.manager, restore);
  return JsonReply(outcome.reply, outcome.status);
}

SuiteReply VaultDeleteRoute(const SuiteCall& call) {
  std::string backupId = BackupIdOf(call);
  if (backupId.empty()) return RefusalReply(backup_msg::kVaultMissingId, 422);
  VaultAccount account = AccountFor(call);
  HttpResult sent = PostToVault(suite_server::VaultDeletePath(account.appSlug, backupId),
                                DumpJson(VaultCredentials(account, true)));
  if (!sent.ok) return RefusalReply(backup_msg::kVaultDeleteUnreachable, 503);
  return Relayed(sent);
}

}  // namespace kodiva
