#pragma once
// A backup run (on demand or on schedule): pack the data folder, seal it with the backup
// password straight into the device folder, copy it to the second folder, prune old
// copies, record the outcome and raise a notification. Also the scheduler's tick.

#include <nlohmann/json.hpp>
#include <string>

#include "suite/backup/backup_reply.h"

namespace kodiva {

class TKestroManager;
using ordered_json = nlohmann::ordered_json;

struct TBackupRequest {
  std::string passphrase{};  // each text: empty means the stored value
  std::string localFolder{};
  std::string networkFolder{};
  std::string cloudEmail{};
  bool scheduled = false;
  bool returnData = false;  // the reply carries the sealed file as Base64
  bool upload = false;
};

TBackupOutcome RunBackup(TKestroManager& manager, const TBackupRequest& request);

// Keeps the newest keep backups of this application in the folder (names sort by time);
// other files are never touched. Nothing happens for a keep below 2.
void PruneBackups(const std::string& folder, const std::string& appSlug, std::int64_t keep);

// Starts a scheduled run when automatic backups are on, a password is stored and the next
// run's time has come; moves that time one interval on first.
void BackupTick(TKestroManager& manager);

}  // namespace kodiva
