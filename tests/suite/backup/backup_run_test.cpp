// Backup runs, retention and the schedule, on a real suite manager with a fixed clock.

#include "suite/backup/backup_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/clock.h"
#include "suite/backup/backup_settings.h"
#include "suite/backup/envelope.h"
#include "suite/backup/messages.h"
#include "suite/backup/primitives.h"
#include "suite/kestro_manager.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

namespace fs = std::filesystem;
using testing::FakePrograms;
using testing::ReadText;
using testing::TempDir;

// Drives RunBackup, PruneBackups and BackupTick against a real TKestroManager rooted in a
// temporary folder, then reads back what they leave behind: sealed files, stored settings and
// recorded notifications. The fixture replaces the clock with one that returns its member now, so
// a test moves time by assigning to now and can work out file names and due times in advance.
// Settings pass through the config file on disk: a test loads, changes and saves them, and the
// next run or tick picks them up there. The last test works without the fixture and leaves the
// tick to the manager's own thread.
constexpr std::time_t kNoon = 1765879200;

// Parent folders come first because an ofstream creates none and would fail without a word. An
// existing file is overwritten.
void Touch(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Directory iteration has no fixed order, so the names are sorted to be comparable with a literal
// list. The order is by byte value, which puts "KODIVA_" ahead of "duka_". Subfolders are listed
// too, and a missing folder throws.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The members are built in the order of their declaration, and that order carries the setup: dir
// gives the paths, now holds kNoon before anything can ask for the time, and clock is in force
// before manager is constructed.
class BackupRunTest : public ::testing::Test {
 protected:
  // The single customers file written here is the one data file a run finds, hence the packedFiles
  // of 1 expected below. The recorder's file collects what is sent to notify-send.
  BackupRunTest()
      : tools(dir.Path() / "fake-bin"),
        clock([this] { return now; }),
        manager("kodiva", "Kodiva", (dir.Path() / "app").string(), 18965, kSlowScheduler) {
    notifications = tools.AddRecorder("notify-send");
    std::ofstream(manager.DataPath("kestro_customers.json")) << R"([{"name":"Wanjiru"}])";
  }
  // The body runs before any member is destroyed, so the lambda that captured this is dropped
  // while now still exists.
  ~BackupRunTest() override { SetClockForTests({}); }

  // Loads, changes and saves in one go, so fields the change leaves alone keep their stored
  // values.
  void Store(const std::function<void(TBackupConfig&)>& change) {
    TBackupConfig config = LoadBackupConfig(manager);
    change(config);
    SaveBackupConfig(manager, config);
  }

  // Installs the clock from a constructor so that it can happen in the initializer list, ahead of
  // manager. A statement in the fixture's constructor body would come too late for that.
  struct FixedClock {
    explicit FixedClock(ClockSource source) { SetClockForTests(std::move(source)); }
  };
  // The scheduler's own tick stays out of the way: these tests call the tick themselves.
  static constexpr TKestroTimings kSlowScheduler{std::chrono::milliseconds(500), std::chrono::hours(1),
                                                 std::chrono::hours(1)};

  TempDir dir;
  FakePrograms tools;
  fs::path notifications;
  // Read afresh on each call of the clock, so an assignment here takes effect at once.
  std::time_t now = kNoon;
  FixedClock clock;
  TKestroManager manager;
};

TEST_F(BackupRunTest, RunSealsTheDataFolderAndRecordsTheOutcome) {
  // The blanks around the password must be dropped before the keys are derived: the file is opened
  // below with the bare "mango-42".
  TBackupOutcome outcome = RunBackup(manager, {.passphrase = " mango-42 "});
  ASSERT_EQ(outcome.status, 200) << outcome.reply;
  const ordered_json& reply = outcome.reply;
  std::string fileName = BackupFileName("kodiva", kNoon);
  // The reply is an ordered_json, so collecting its keys pins their order as well as their names.
  std::vector<std::string> keys;
  for (auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "fileName", "localPath", "networkPath", "networkSaved", "cloudSaved",
                                            "cloudError", "packedFiles", "sizeBytes", "status", "message"}));
  EXPECT_EQ(reply["fileName"], fileName);
  EXPECT_EQ(reply["localPath"], manager.DefaultBackupFolder() + "/" + fileName);
  EXPECT_EQ(reply["message"], std::string(backup_msg::kSavedDevice) + fileName + ").");
  EXPECT_EQ(reply["packedFiles"], 1);

  DecryptResult opened = DecryptBackupText(ReadText(reply["localPath"].get<std::string>()), "mango-42");
  ASSERT_TRUE(opened.ok) << opened.error;
  ordered_json archive = ordered_json::parse(opened.plaintext);
  EXPECT_EQ(archive["magic"], "KESTRO_BACKUP_ARCHIVE_V1");
  EXPECT_EQ(archive["appSlug"], "kodiva");
  EXPECT_EQ(archive["machineId"], manager.MachineId());
  ASSERT_EQ(archive["files"].size(), 1u);
  EXPECT_EQ(archive["files"][0]["name"], "kestro_customers.json");
  EXPECT_EQ(archive["files"][0]["kind"], "json");
  EXPECT_EQ(Base64Decode(archive["files"][0]["dataBase64"].get<std::string>()), R"([{"name":"Wanjiru"}])");

  TBackupConfig stored = LoadBackupConfig(manager);
  EXPECT_EQ(stored.passphrase, "mango-42");
  EXPECT_EQ(stored.lastBackupStatus, "ok");
  EXPECT_EQ(stored.lastBackupFile, reply["localPath"]);
  EXPECT_EQ(stored.nextBackupEpoch, 0);  // no schedule while automatic backups are off
  struct stat info {};
  stat(manager.BackupConfigPath().c_str(), &info);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds the password
  EXPECT_NE(ReadText(notifications).find("Kodiva Backup Saved"), std::string::npos);

  // The stored password serves a run without one; the archive never carries it.
  now += 5;
  // The clock moved on five seconds, so this run gets a file name of its own. With returnData the
  // reply also carries the file as Base64, and what it encodes is the sealed envelope, not the
  // plain archive.
  TBackupOutcome again = RunBackup(manager, {.returnData = true});
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(Base64Decode(again.reply["dataBase64"].get<std::string>()),
            ReadText(again.reply["localPath"].get<std::string>()));
  std::string plaintext = DecryptBackupText(ReadText(again.reply["localPath"].get<std::string>()), "mango-42").plaintext;
  // The search has to be made in the opened archive; in the sealed text the password could not be
  // seen even if it were there.
  EXPECT_EQ(plaintext.find("mango-42"), std::string::npos);
}

TEST_F(BackupRunTest, RefusalsAndFailures) {
  // Three characters are too few for a password. The run is refused before it counts as one, so
  // the stored status stays "never" instead of turning to "error".
  TBackupOutcome noPassword = RunBackup(manager, {.passphrase = "abc"});
  EXPECT_EQ(noPassword.status, 422);
  EXPECT_EQ(noPassword.reply["error"], backup_msg::kEnterPasswordToBackUp);
  EXPECT_EQ(LoadBackupConfig(manager).lastBackupStatus, "never");

  // A plain file stands where a folder is needed, so nothing can be created below it. Unlike
  // missing permissions, this also stops a test run as root.
  Touch(dir.Path() / "blocker");
  std::string badFolder = (dir.Path() / "blocker/backups").string();
  TBackupOutcome failed = RunBackup(manager, {.passphrase = "mango-42", .localFolder = badFolder});
  EXPECT_EQ(failed.status, 500);
  std::string error = failed.reply["error"];
  EXPECT_TRUE(error.starts_with("Could not save backup to " + badFolder + " (")) << error;
  TBackupConfig stored = LoadBackupConfig(manager);
  EXPECT_EQ(stored.lastBackupStatus, "error");
  EXPECT_TRUE(stored.lastBackupMessage.starts_with(backup_msg::kLocalWriteFailed)) << stored.lastBackupMessage;
  EXPECT_NE(ReadText(notifications).find("Kodiva Backup Failed"), std::string::npos);
}

TEST_F(BackupRunTest, UnreachableSecondFolderAndVaultGiveWarnings) {
  // The same trick makes the second folder unreachable. The local copy is still written, so the
  // run answers 200 with a warning rather than an error.
  Touch(dir.Path() / "unplugged");
  std::string unplugged = (dir.Path() / "unplugged/drive").string();
  TBackupOutcome outcome = RunBackup(manager, {.passphrase = "mango-42", .networkFolder = unplugged, .upload = true});
  ASSERT_EQ(outcome.status, 200);
  std::string fileName = outcome.reply["fileName"];
  EXPECT_EQ(outcome.reply["status"], "warning");
  EXPECT_EQ(outcome.reply["networkSaved"], false);
  EXPECT_EQ(outcome.reply["networkPath"], "");
  EXPECT_EQ(outcome.reply["cloudSaved"], false);
  EXPECT_EQ(outcome.reply["cloudError"], backup_msg::kVaultUnreachable);
  std::string message = outcome.reply["message"];
  // The message is built from two notes, the drive's first and the vault's last, so each end is
  // checked on its own.
  EXPECT_TRUE(message.starts_with(backup_msg::DriveUnreachable(fileName, ""))) << message;
  EXPECT_TRUE(message.ends_with(std::string(backup_msg::kRemoteCloudNote) + backup_msg::kVaultUnreachable)) << message;
  EXPECT_TRUE(fs::exists(outcome.reply["localPath"].get<std::string>()));
  EXPECT_EQ(LoadBackupConfig(manager).lastCloudBackupAt, "");
}

TEST_F(BackupRunTest, PruneKeepsTheNewestOfThisApplicationOnly) {
  fs::path folder = dir.Path() / "keep";
  for (const char* name : {"kodiva_20250101_000000.kstbkp", "kodiva_20250102_000000.kstbkp",
                           "KODIVA_20250103_000000.kstbkp", "kodiva_20250104_000000.kstbkp",
                           "kodiva_20250105_000000.kstbkp", "duka_20240101_000000.kstbkp", "kodiva_notes.txt"})
    Touch(folder / name);
  fs::create_directory(folder / "kodiva_20200101_000000.kstbkp");  // a folder, not a backup
  // A count of 1 removes nothing here: the seven files and the folder are all still there.
  PruneBackups(folder.string(), "kodiva", 1);
  EXPECT_EQ(Names(folder).size(), 8u);
  // Five files match the slug when case is ignored. Keeping three removes those stamped 20250101
  // and 20250102, and the upper-case name counts as one of the three kept.
  PruneBackups(folder.string(), "kodiva", 3);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"KODIVA_20250103_000000.kstbkp", "duka_20240101_000000.kstbkp",
                                                     "kodiva_20200101_000000.kstbkp", "kodiva_20250104_000000.kstbkp",
                                                     "kodiva_20250105_000000.kstbkp", "kodiva_notes.txt"}));
  // Nothing is asserted for a missing folder and a blank path; the calls only have to return
  // without throwing.
  PruneBackups((dir.Path() / "missing").string(), "kodiva", 3);
  PruneBackups("  ", "kodiva", 3);
}

TEST_F(BackupRunTest, RunKeepsTheStoredCountInBothFolders) {
  fs::path device = manager.DefaultBackupFolder();
  fs::path drive = dir.Path() / "drive";
  for (int day = 1; day <= 5; ++day) {
    std::string name = "kodiva_2025010" + std::to_string(day) + "_000000.kstbkp";
    Touch(device / name);
    Touch(drive / name);
  }
  Store([](TBackupConfig& c) { c.keepCount = 3; });
  // The new backup counts towards the three: five old files plus this one make six, and days 1 to
  // 3 go from both folders.
  TBackupOutcome outcome = RunBackup(manager, {.passphrase = "mango-42", .networkFolder = drive.string()});
  ASSERT_EQ(outcome.reply["status"], "ok") << outcome.reply;
  std::vector<std::string> expected = {"kodiva_20250104_000000.kstbkp", "kodiva_20250105_000000.kstbkp",
                                       outcome.reply["fileName"]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(device), expected);
  EXPECT_EQ(Names(drive), expected);
  EXPECT_EQ(outcome.reply["message"],
            std::string(backup_msg::kSavedDeviceAndDrive) + outcome.reply["fileName"].get<std::string>() + ").");
}

TEST_F(BackupRunTest, TickRunsOnScheduleWithTheClock) {
  // Listing a missing folder would throw, so the first count also shows that the folder exists
  // before any backup is made.
  auto backups = [&] { return Names(manager.DefaultBackupFolder()).size(); };
  BackupTick(manager);  // off: nothing
  EXPECT_EQ(backups(), 0u);

  Store([](TBackupConfig& c) {
    c.enabled = true;
    c.passphrase = "abc";  // too short: never runs
    c.interval = "hourly";
  });
  BackupTick(manager);
  EXPECT_EQ(backups(), 0u);
  // The skipped tick must leave the due time at 0, or the next tick with a usable password would
  // not run at once.
  EXPECT_EQ(LoadBackupConfig(manager).nextBackupEpoch, 0);

  Store([](TBackupConfig& c) { c.passphrase = "mango-42"; });
  BackupTick(manager);  // never scheduled: runs at once
  EXPECT_EQ(backups(), 1u);
  TBackupConfig after = LoadBackupConfig(manager);
  EXPECT_EQ(after.nextBackupEpoch, kNoon + 3600);
  EXPECT_EQ(after.lastBackupStatus, "ok");
  EXPECT_NE(ReadText(notifications).find("Kodiva Scheduled Backup Saved"), std::string::npos);

  // The due time itself counts as due: one second before it nothing happens, at exactly kNoon +
  // 3600 the backup runs, and the next one is set an hour after that.
  now = kNoon + 3599;
  BackupTick(manager);
  EXPECT_EQ(backups(), 1u);
  now = kNoon + 3600;
  BackupTick(manager);
  EXPECT_EQ(backups(), 2u);
  EXPECT_EQ(LoadBackupConfig(manager).nextBackupEpoch, kNoon + 7200);
}

TEST(BackupSchedulerTest, TheManagersSchedulerThreadTicks) {
  TempDir dir;
  FakePrograms tools(dir.Path() / "fake-bin");
  tools.Add("notify-send", "exit 0");
  // Declared before the managers, so the fixed clock is still in place while their threads are
  // stopped.
  ScopedClock clock(kNoon);
  constexpr TKestroTimings kQuick{std::chrono::milliseconds(5), std::chrono::milliseconds(20), std::chrono::hours(1)};
  {
    // The waits of an hour keep this manager's own scheduler from acting while the settings are
    // prepared. The block ends its life before a second manager opens the same folder.
    TKestroManager setup("kodiva", "Kodiva", dir.Path().string(), 18965, {std::chrono::milliseconds(500), std::chrono::hours(1), std::chrono::hours(1)});
    TBackupConfig config = LoadBackupConfig(setup);
    config.enabled = true;
    config.passphrase = "mango-42";
    SaveBackupConfig(setup, config);
  }
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965, kQuick);
  // The backup is made on another thread, so the test waits for the file. The fixed clock makes
  // its name known beforehand.
  EXPECT_TRUE(testing::AwaitFile(dir.Path() / "backups" / BackupFileName("kodiva", kNoon)));
}

}  // namespace
}  // namespace kodiva
