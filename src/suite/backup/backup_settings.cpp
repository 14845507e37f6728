/*
 * Moves the backup settings between the JSON data file, TBackupConfig and the settings screen. A
 * change goes through LoadBackupConfig, ApplyBackupSettings and SaveBackupConfig; none of these
 * takes the manager's Lock, so callers hold it across the whole sequence. Posted values are
 * normalised on their way in, while loaded ones are taken as they stand, which is why users of the
 * config still trim texts and handle an unknown interval. BackupConfigView is the form meant for
 * replies and shows only a mask of the passphrase.
 */
#include "suite/backup/backup_settings.h"

#include <algorithm>
#include <ctime>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/kestro_manager.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

std::string LocalTimeText(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

// Accepts a whole number or a float, whose fraction is cut off: 30.0 and 30.9 both give 30. A
// missing key or another type, such as the text "30", gives the fallback.
std::int64_t StoredInteger(const ordered_json& store, const char* key, std::int64_t fallback) {
  auto it = store.find(key);
  if (it == store.end() || !it->is_number()) return fallback;
  return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

// Reduces posted text to one of the four known names: " Weekly " becomes "weekly", and an unknown
// word becomes "daily".
std::string NormalInterval(const std::string& interval) {
  std::string lower = ToLower(Trim(interval));
  for (const char* known : {"hourly", "6hours", "daily", "weekly"})
    if (lower == known) return lower;
  return "daily";
}

}  // namespace

// Each key is read on its own with a default, so a file that lacks some of them still loads.
// keepCount is not clamped here; PruneBackups does nothing for a value below 2.
TBackupConfig LoadBackupConfig(const TKestroManager& manager) {
  // Without a usable store the result is an empty object, from which the defaults below follow.
  ordered_json store = LoadJsonStore(manager.BackupConfigPath(), JsonRoot::Object, [] { return ordered_json::object(); });
  JsonBody stored(store);
  TBackupConfig config;
  config.enabled = stored.Flag("enabled", config.enabled);
  config.interval = stored.Text("interval", config.interval);
  config.localFolder = stored.Text("localFolder", manager.DefaultBackupFolder());
  config.networkFolder = stored.Text("networkFolder", "");
  config.remoteCloudEnabled = stored.Flag("remoteCloudEnabled", false);
  config.cloudEmail = stored.Text("cloudEmail", "");
  config.lastCloudBackupAt = stored.Text("lastCloudBackupAt", "");
  config.passphrase = stored.Text("passphrase", "");
  config.keepCount = StoredInteger(store, "keepCount", config.keepCount);
  config.lastBackupAt = stored.Text("lastBackupAt", "");
  config.lastBackupStatus = stored.Text("lastBackupStatus", config.lastBackupStatus);
  config.lastBackupMessage = stored.Text("lastBackupMessage", "");
  config.lastBackupFile = stored.Text("lastBackupFile", "");
  config.nextBackupEpoch = StoredInteger(store, "nextBackupEpoch", 0);
  return config;
}

// The keys must match those read in LoadBackupConfig, or a setting falls back to its default at
// the next load. The passphrase is included in full because scheduled runs need it, so this
// document belongs in the data file and not in a reply.
ordered_json BackupConfigToJson(const TBackupConfig& c) {
  return ordered_json{{"enabled", c.enabled},
                      {"interval", c.interval},
                      {"localFolder", c.localFolder},
                      {"networkFolder", c.networkFolder},
                      {"remoteCloudEnabled", c.remoteCloudEnabled},
                      {"cloudEmail", c.cloudEmail},
                      {"lastCloudBackupAt", c.lastCloudBackupAt},
                      {"passphrase", c.passphrase},
                      {"keepCount", c.keepCount},
                      {"lastBackupAt", c.lastBackupAt},
                      {"lastBackupStatus", c.lastBackupStatus},
                      {"lastBackupMessage", c.lastBackupMessage},
                      {"lastBackupFile", c.lastBackupFile},
                      {"nextBackupEpoch", c.nextBackupEpoch}};
}

void SaveBackupConfig(const TKestroManager& manager, const TBackupConfig& config) {
  manager.SaveDataFile(data_file::kBackupConfig, BackupConfigToJson(config));
}

// Whatever is not a known name counts as a day, the same fallback as in NormalInterval, so a
// hand-edited file still gives a positive interval.
std::int64_t BackupIntervalSeconds(const std::string& interval) {
  std::string lower = ToLower(Trim(interval));
  if (lower == "hourly") return 3600;
  if (lower == "6hours") return 21600;
  if (lower == "weekly") return 604800;
  return 86400;
}

// Spaces at the ends do not count, and the length is in bytes, so a letter outside ASCII counts
// more than once in UTF-8.
bool PassphraseUsable(const std::string& passphrase) { return Trim(passphrase).size() >= kMinPassphraseLength; }

// Shows the values in effect: a blank device folder appears as the default one. nextBackupAt stays
// empty unless automatic backups are on and a time is set, so an old epoch is not shown for a
// schedule that was switched off. The notification switch comes from integrations, which the
// caller loads.
ordered_json BackupConfigView(const TKestroManager& manager, const TBackupConfig& c, const ordered_json& integrations) {
  std::string localFolder = Trim(c.localFolder);
  return ordered_json{
      {"enabled", c.enabled},
      {"interval", c.interval},
      {"localFolder", localFolder.empty() ? manager.DefaultBackupFolder() : localFolder},
      {"networkFolder", Trim(c.networkFolder)},
      {"remoteCloudEnabled", c.remoteCloudEnabled},
      {"cloudEmail", Trim(c.cloudEmail)},
      {"lastCloudBackupAt", c.lastCloudBackupAt},
      {"passphraseConfigured", PassphraseUsable(c.passphrase)},
      {"passphraseMask", MaskSecret(c.passphrase)},
      {"keepCount", c.keepCount},
      {"lastBackupAt", c.lastBackupAt},
      {"lastBackupStatus", c.lastBackupStatus},
      {"lastBackupMessage", c.lastBackupMessage},
      {"lastBackupFile", c.lastBackupFile},
      {"nextBackupAt", c.enabled && c.nextBackupEpoch > 0 ? LocalTimeText(c.nextBackupEpoch) : ""},
      {"notificationsEnabled", JsonBody(integrations).Flag("notificationsEnabled", true)}};
}

// Changes only the settings whose keys were posted, so a form may send a part of them. It works on
// the object in memory; the caller checks the result and saves it.
void ApplyBackupSettings(TBackupConfig& config, const ordered_json& body, const std::string& defaultFolder) {
  JsonBody posted(body);
  if (posted.Has("enabled")) config.enabled = posted.Flag("enabled", false);
  if (posted.Has("interval")) config.interval = NormalInterval(posted.Text("interval", "daily"));
  if (posted.Has("localFolder")) {
    config.localFolder = Trim(posted.Text("localFolder", ""));
    // Clearing the device folder selects the default, since a backup needs one. The second folder
    // below may be blank, which turns that copy off.
    if (config.localFolder.empty()) config.localFolder = defaultFolder;
  }
  if (posted.Has("networkFolder")) config.networkFolder = Trim(posted.Text("networkFolder", ""));
  if (posted.Has("remoteCloudEnabled")) config.remoteCloudEnabled = posted.Flag("remoteCloudEnabled", false);
  if (posted.Has("cloudEmail")) config.cloudEmail = ToLower(Trim(posted.Text("cloudEmail", "")));
  if (posted.Has("passphrase")) {
    std::string passphrase = Trim(posted.Text("passphrase", ""));
    // A blank field keeps the stored passphrase, because the screen is given only the mask and
    // cannot send the old one back. It therefore cannot be cleared here.
    if (!passphrase.empty()) config.passphrase = passphrase;
  }
  // Values outside the limits are moved to the nearest one instead of being refused.
  if (posted.Has("keepCount"))
    config.keepCount = std::clamp<std::int64_t>(posted.Integer("keepCount", 30), kMinKeepCount, kMaxKeepCount);
}

}  // namespace kodiva
