#pragma once
// The backup settings store ("kestro_backup_config.json", owner-only: it holds the backup
// password), the schedule's interval lengths, the view the interface may see, and the
// settings posted from the backup screen.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

class TKestroManager;
using ordered_json = nlohmann::ordered_json;

struct TBackupConfig {
  bool enabled = false;
  std::string interval = "daily";
  std::string localFolder;  // the default backup folder when missing
  std::string networkFolder;
  bool remoteCloudEnabled = false;
  std::string cloudEmail;
  std::string lastCloudBackupAt;
  std::string passphrase;
  std::int64_t keepCount = 30;
  std::string lastBackupAt;
  std::string lastBackupStatus = "never";
  std::string lastBackupMessage;
  std::string lastBackupFile;
  std::int64_t nextBackupEpoch = 0;
};

inline constexpr std::size_t kMinPassphraseLength = 4;
inline constexpr std::int64_t kMinKeepCount = 3;
inline constexpr std::int64_t kMaxKeepCount = 365;

// Missing file, unreadable file, missing key or a value of another type: the default. Hold Lock.
TBackupConfig LoadBackupConfig(const TKestroManager& manager);
void SaveBackupConfig(const TKestroManager& manager, const TBackupConfig& config);
ordered_json BackupConfigToJson(const TBackupConfig& config);

// "hourly" 3600, "6hours" 21600, "weekly" 604800, anything else a day.
std::int64_t BackupIntervalSeconds(const std::string& interval);
// True when the trimmed password is long enough to seal a backup.
bool PassphraseUsable(const std::string& passphrase);

// The "config" member of the status document: never the password itself.
ordered_json BackupConfigView(const TKestroManager& manager, const TBackupConfig& config,
                              const ordered_json& integrations);

// Applies each key present in the posted body; a value of another type reads as that
// key's default. Does not touch the schedule.
void ApplyBackupSettings(TBackupConfig& config, const ordered_json& body, const std::string& defaultFolder);

}  // namespace kodiva
