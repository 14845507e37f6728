#include "suite/backup/vault_upload.h"

#include "suite/backup/messages.h"

namespace kodiva {

VaultUploadResult UploadBackupToVault(TKestroManager& manager, const std::string& fileName, const std::string& email,
                                      const std::string& passphrase, const std::string& backupPath) {
  return {false, backup_msg::kVaultUnreachable};
}

}  // namespace kodiva
