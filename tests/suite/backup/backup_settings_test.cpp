// The backup settings store, its view and the posted settings.

#include "suite/backup/backup_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "suite/kestro_manager.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::TempDir;

// Checks how the backup settings are read from disk, shown to a client and changed by a posted
// JSON object. Reading is lenient field by field, the view replaces the password with a mask, and
// posted values are trimmed and brought into range before they reach the config. The first test
// uses real files in a temporary folder, while the posted settings are applied to a config in
// memory.
TEST(BackupSettingsTest, DefaultsAndLenientReading) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  TBackupConfig fresh = LoadBackupConfig(manager);
  EXPECT_FALSE(fresh.enabled);
  EXPECT_EQ(fresh.interval, "daily");
  EXPECT_EQ(fresh.localFolder, manager.DefaultBackupFolder());
  EXPECT_EQ(fresh.keepCount, 30);
  EXPECT_EQ(fresh.lastBackupStatus, "never");

  // Written straight into the file, since a TBackupConfig could not hold these wrong types. Each
  // bad value falls back to its own default and the good ones beside it survive; 12.0 is accepted
  // as the whole number 12.
  std::ofstream(manager.BackupConfigPath())
      << R"({"enabled":"yes","interval":7,"keepCount":"many","passphrase":"secret-pass","nextBackupEpoch":12.0})";
  TBackupConfig odd = LoadBackupConfig(manager);
  EXPECT_FALSE(odd.enabled);
  EXPECT_EQ(odd.interval, "daily");
  EXPECT_EQ(odd.keepCount, 30);
  EXPECT_EQ(odd.passphrase, "secret-pass");
  EXPECT_EQ(odd.nextBackupEpoch, 12);

  // When the text does not parse at all, no field is kept, not even the password read a moment
  // ago.
  std::ofstream(manager.BackupConfigPath()) << "not json";
  EXPECT_EQ(LoadBackupConfig(manager).passphrase, "");
}

TEST(BackupSettingsTest, Intervals) {
  // Blanks and case are ignored, so " 6HOURS " gives 6 * 3600 = 21600. Unknown words and the empty
  // text count as daily.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"hourly", 3600}, {" 6HOURS ", 21600}, {"weekly", 604800}, {"daily", 86400}, {"monthly", 86400}, {"", 86400}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(BackupIntervalSeconds(text), seconds) << text;
}

TEST(BackupSettingsTest, ViewMasksThePassword) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  TBackupConfig config;
  config.localFolder = "  ";
  ordered_json view = BackupConfigView(manager, config, ordered_json::object());
  EXPECT_EQ(view["localFolder"], manager.DefaultBackupFolder());
  EXPECT_EQ(view["passphraseConfigured"], false);
  EXPECT_EQ(view["passphraseMask"], "");
  EXPECT_EQ(view["nextBackupAt"], "");
  EXPECT_EQ(view["notificationsEnabled"], true);
  // Passwords of six and eight characters give the same eight stars, so the mask does not betray
  // their length. The thirteen-character one shows its first five and last four characters.
  const std::pair<const char*, const char*> masks[] = {{"abcdef", "********"}, {"abcdefgh", "********"},
                                                       {"mango-tree-42", "mango...e-42"}};
  for (const auto& [password, mask] : masks) {
    config.passphrase = password;
    view = BackupConfigView(manager, config, ordered_json{{"notificationsEnabled", false}});
    EXPECT_EQ(view["passphraseMask"], mask);
    EXPECT_EQ(view["passphraseConfigured"], true);
    // Searches the whole view, so the password may not slip out through some other field either.
    EXPECT_EQ(view.dump().find(password), std::string::npos);
    EXPECT_EQ(view["notificationsEnabled"], false);
  }
  config.enabled = true;
  config.nextBackupEpoch = 1765879200;
  // Only the length is checked, which keeps the test independent of the machine's time zone.
  EXPECT_EQ(BackupConfigView(manager, config, {})["nextBackupAt"].get<std::string>().size(), 19u);
}

TEST(BackupSettingsTest, PostedSettings) {
  TBackupConfig config;
  config.passphrase = "kept-pass";
  // Out-of-range and blank values are settled here: "Monthly" becomes daily, a count of 1 is
  // raised to 3, a blank password keeps the old one, and a blank local folder takes the default
  // passed as the last argument.
  ApplyBackupSettings(config,
                      {{"enabled", true}, {"interval", "Monthly"}, {"keepCount", 1}, {"passphrase", "  "},
                       {"cloudEmail", " Owner@Example.COM "}, {"localFolder", " "}, {"networkFolder", " /mnt/share "}},
                      "/app/backups");
  EXPECT_TRUE(config.enabled);
  EXPECT_EQ(config.interval, "daily");
  EXPECT_EQ(config.keepCount, 3);
  EXPECT_EQ(config.passphrase, "kept-pass");
  EXPECT_EQ(config.cloudEmail, "owner@example.com");
  EXPECT_EQ(config.localFolder, "/app/backups");
  EXPECT_EQ(config.networkFolder, "/mnt/share");
  ApplyBackupSettings(config, {{"keepCount", 1000}, {"interval", "6HOURS"}, {"enabled", "on"}, {"passphrase", " new-pass "}},
                      "/app/backups");
  EXPECT_EQ(config.keepCount, 365);
  EXPECT_EQ(config.interval, "6hours");
  EXPECT_FALSE(config.enabled);  // present but not a boolean: its default
  EXPECT_EQ(config.passphrase, "new-pass");
  // A field that is absent keeps its value, unlike one that is present with the wrong type.
  ApplyBackupSettings(config, ordered_json::object(), "/app/backups");
  EXPECT_EQ(config.networkFolder, "/mnt/share");
}

}  // namespace
}  // namespace kodiva
