/*
 * Sends a sealed backup file to the vault in one POST and reduces the answer to success or an
 * error text. Each failure returns through the result, whether in reading, sending or the server's
 * reply.
 */
#include "suite/backup/vault_upload.h"

#include "common/text.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/vault_client.h"
#include "suite/kestro_manager.h"
#include "suite/suite_server.h"

namespace kodiva {

VaultUploadResult UploadBackupToVault(TKestroManager& manager, const std::string& fileName, const std::string& email,
                                      const std::string& passphrase, const std::string& backupPath) {
  VaultAccount account = MakeVaultAccount(manager, email, passphrase);
  HttpResult sent;
  {
    std::optional<std::string> bytes = ReadFileBytes(backupPath);
    if (!bytes) return {false, backup_msg::kVaultFileUnreadable};
    std::string body = VaultUploadBody(account, fileName, *bytes);
    // The body already holds the file as Base64, a third larger, so the raw bytes are dropped
    // before the long transfer; the block's end frees the body too.
    bytes.reset();
    sent = PostToVault(suite_server::VaultUploadPath(manager.AppSlug()), body, kVaultTransferLimit);
  }
  if (!sent.ok) return {false, backup_msg::kVaultUnreachable};

  nlohmann::ordered_json reply = nlohmann::ordered_json::parse(sent.body, nullptr, false);
  std::string error;
  if (reply.is_object()) {
    auto ok = reply.find("ok");
    // A 2xx status alone is not enough: the reply must also say "ok": true. Otherwise its own
    // error text is used, or a message built from the status.
    if (sent.status >= 200 && sent.status <= 299 && ok != reply.end() && ok->is_boolean() && ok->get<bool>())
      return {true, ""};
    auto text = reply.find("error");
    if (text != reply.end() && text->is_string()) error = Trim(text->get<std::string>());
  }
  if (error.empty()) error = backup_msg::VaultUploadIncomplete(sent.status);
  return {false, error};
}

}  // namespace kodiva
