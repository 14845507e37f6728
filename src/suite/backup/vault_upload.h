#pragma once
// The backup run's upload to the cloud vault. The vault is not part of this build yet: the
// upload reports that no connection was made, so a run asked to upload ends with a warning
// and its copy on this device, never with a claimed upload.

#include <string>

namespace kodiva {

class TKestroManager;

struct VaultUploadResult {
  bool ok = false;
  std::string error;
};

// backupPath is the sealed file as written to the device folder.
VaultUploadResult UploadBackupToVault(TKestroManager& manager, const std::string& fileName, const std::string& email,
                                      const std::string& passphrase, const std::string& backupPath);

}  // namespace kodiva
