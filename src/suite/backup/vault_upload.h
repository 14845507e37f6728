#pragma once
// The backup run's upload of its sealed file to the cloud vault.

#include <string>

namespace kodiva {

class TKestroManager;

struct VaultUploadResult {
  bool ok = false;
  std::string error;
};

// backupPath is the sealed file as written to the device folder; the vault stores its bytes
// as they are. A failure leaves that file alone and says why.
VaultUploadResult UploadBackupToVault(TKestroManager& manager, const std::string& fileName, const std::string& email,
                                      const std::string& passphrase, const std::string& backupPath);

}  // namespace kodiva
