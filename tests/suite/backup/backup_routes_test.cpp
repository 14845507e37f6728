// The backup screen's endpoints over real HTTP: status, settings, folder picker, download,
// and the gate in front of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "suite/access/access_control.h"
#include "suite/backup/backup_listing.h"
#include "suite/backup/messages.h"
#include "suite/backup/primitives.h"
#include "suite/kestro_manager.h"
#include "suite/backup/backup_api_fixture.h"
#include "support/scoped_env.h"

namespace kodiva::testing {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and overwrites the file, so the text alone sets the size a
// listing reports.
void Touch(const fs::path& file, const std::string& text = "sealed") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

using BackupRoutesTest = BackupApiFixture;

TEST_F(BackupRoutesTest, StatusOfAFreshInstallation) {
  ScopedEnv home("HOME", (dir.Path() / "home").string());
  Reply status = Call("GET", "/api/kestro/backup/status");
  ASSERT_EQ(status.status, 200);
  std::vector<std::string> keys;
  for (auto& [key, value] : status.json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "config", "backups", "detectedDrives"}));
  const Json& config = status.json["config"];
  EXPECT_EQ(config["enabled"], false);
  EXPECT_EQ(config["interval"], "daily");
  EXPECT_EQ(config["lastBackupStatus"], "never");
  EXPECT_EQ(config["passphraseConfigured"], false);
  EXPECT_EQ(config["passphraseMask"], "");
  EXPECT_EQ(config["nextBackupAt"], "");
  EXPECT_EQ(config["localFolder"], manager->DefaultBackupFolder());
  EXPECT_EQ(status.json["backups"], Json::array());
}

TEST_F(BackupRoutesTest, SettingsSaveMasksThePasswordAndGuardsTheSchedule) {
  // A schedule without a password is refused as a whole: keepCount is not saved either, and the
  // config file is not even created.
  Reply refused = Post("/api/kestro/backup/config", {{"enabled", true}, {"keepCount", 9}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.json["error"], backup_msg::kPasswordBeforeSchedule);
  EXPECT_FALSE(fs::exists(manager->BackupConfigPath()));

  Reply saved = Post("/api/kestro/backup/config", {{"enabled", true}, {"passphrase", "mango-tree-42"},
                                                         {"interval", "hourly"}, {"notificationsEnabled", false}});
  ASSERT_EQ(saved.status, 200) << saved.json;
  EXPECT_EQ(saved.raw.find("mango-tree-42"), std::string::npos);
  // First five characters, three dots, last four: "mango-tree-42" becomes "mango" + "..." +
  // "e-42".
  EXPECT_EQ(saved.json["config"]["passphraseMask"], "mango...e-42");
  // Only the length is checked, which holds in any time zone: a date of 10 characters, a blank and
  // a time of 8 make 19.
  EXPECT_EQ(saved.json["config"]["nextBackupAt"].get<std::string>().size(), 19u);
  EXPECT_EQ(saved.json["config"]["notificationsEnabled"], false);
  // The clock stands still, so hourly means exactly one hour on: 1765879200 + 3600 = 1765882800.
  EXPECT_EQ(Json::parse(ReadText(manager->BackupConfigPath()))["nextBackupEpoch"], 1765879200 + 3600);

  // Switching off needs no password, and having no next run is stored as 0 and shown as empty
  // text.
  Reply off = Post("/api/kestro/backup/config", {{"enabled", false}, {"passphrase", ""}});
  EXPECT_EQ(off.json["config"]["nextBackupAt"], "");
  EXPECT_EQ(off.json["config"]["passphraseMask"], "mango...e-42");  // an empty password keeps the stored one
  EXPECT_EQ(Json::parse(ReadText(manager->BackupConfigPath()))["nextBackupEpoch"], 0);
}

TEST_F(BackupRoutesTest, ListingsOfBothFoldersNewestFirst) {
  fs::path device = manager->DefaultBackupFolder();
  fs::path drive = dir.Path() / "drive";
  Touch(device / "kodiva_20250101_000000.kstbkp");
  Touch(device / "kodiva_20250102_000000.kstbkp", "longer content");
  // Stamped later than both kodiva files in this folder, yet listed after them and marked as not
  // matching this app.
  Touch(device / "duka_20250103_000000.kstbkp");
  Touch(device / "notes.txt");
  // The extension is matched without regard to case. This stamp is the latest of all, but the
  // shared folder comes after the whole device folder.
  Touch(drive / "kodiva_20250104_000000.KSTBKP");
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"networkFolder", drive.string() + "/"}}).status, 200);
  Json backups = Call("GET", "/api/kestro/backup/status").json["backups"];
  // Five files were written, and notes.txt is left out for its extension: three remain on the
  // device, one on the drive.
  ASSERT_EQ(backups.size(), 4u) << backups;
  EXPECT_EQ(backups[0]["fileName"], "kodiva_20250102_000000.kstbkp");
  EXPECT_EQ(backups[0]["sizeBytes"], 14);
  EXPECT_EQ(backups[0]["location"], backup_msg::kOnThisDevice);
  EXPECT_EQ(backups[0]["fullPath"], (device / "kodiva_20250102_000000.kstbkp").string());
  EXPECT_EQ(backups[0]["modifiedAt"].get<std::string>().size(), 19u);
  EXPECT_EQ(backups[1]["fileName"], "kodiva_20250101_000000.kstbkp");
  EXPECT_EQ(backups[2]["fileName"], "duka_20250103_000000.kstbkp");
  EXPECT_EQ(backups[2]["matchesApp"], false);
  EXPECT_EQ(backups[3]["location"], backup_msg::kSharedFolder);
  EXPECT_EQ(backups[3]["matchesApp"], true);

  // The same folder as both is listed once.
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"networkFolder", device.string() + "/./"}}).status, 200);
  // Paths are compared by the folder they lead to, so "/./" at the end does not make a second one:
  // 3 files, not 6.
  EXPECT_EQ(Call("GET", "/api/kestro/backup/status").json["backups"].size(), 3u);
}

TEST_F(BackupRoutesTest, DownloadFromEitherFolderAndItsRefusals) {
  fs::path drive = dir.Path() / "drive";
  // The same name in both folders with different text, so the bytes returned tell which folder was
  // read.
  Touch(fs::path(manager->DefaultBackupFolder()) / "kodiva_20250101_000000.kstbkp", "device copy");
  Touch(drive / "kodiva_20250101_000000.kstbkp", "drive copy");
  Touch(drive / "kodiva_20250102_000000.kstbkp", "only on the drive");
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"networkFolder", drive.string()}}).status, 200);
  auto download = [&](const std::string& query) { return Call("GET", "/api/kestro/backup/download?" + query); };

  Reply device = download("file=kodiva_20250101_000000.kstbkp&source=local");
  ASSERT_EQ(device.status, 200);
  EXPECT_EQ(device.json, Json({{"ok", true}, {"fileName", "kodiva_20250101_000000.kstbkp"}, {"sizeBytes", 11},
                               {"dataBase64", Base64Encode("device copy")}}));
  EXPECT_EQ(Base64Decode(download("file=kodiva_20250101_000000.kstbkp&source=Network").json["dataBase64"].get<std::string>()),
            "drive copy");
  // With no source given, a file the device lacks is still found in the shared folder.
  EXPECT_EQ(Base64Decode(download("file=kodiva_20250102_000000.kstbkp").json["dataBase64"].get<std::string>()),
            "only on the drive");
  // Each of these is bad as a name and gives 422: a path step, another extension, an empty or
  // missing name, and two leading dots even without a slash. The well-formed name further down,
  // with no file behind it, gives 404.
  for (const char* query : {"file=../kodiva_20250101_000000.kstbkp", "file=kodiva.sqlite3", "file=", "source=local",
                            "file=..kodiva_20250101_000000.kstbkp"}) {
    Reply refused = download(query);
    EXPECT_EQ(refused.status, 422) << query;
    EXPECT_EQ(refused.json["error"], backup_msg::kInvalidFileName) << query;
  }
  Reply missing = download("file=kodiva_20991231_000000.kstbkp");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json["error"], backup_msg::kFileNotFound);
}

TEST_F(BackupRoutesTest, FolderPickerThroughZenity) {
  fs::path chosen = dir.Path() / "chosen";
  fs::create_directories(chosen);
  fs::path record = tools.AddRecorder("zenity-args");
  // The fake hands its arguments to the recorder, warns on stderr and prints the path on stdout.
  // The reply must equal the bare path, so stderr may not be mixed into it.
  tools.Add("zenity", "zenity-args \"$@\"\necho 'Gtk-WARNING: no theme' >&2\necho '" + chosen.string() + "'");
  Reply picked = Post("/api/kestro/backup/pick-folder", {{"initialPath", chosen.string()}});
  EXPECT_EQ(picked.status, 200);
  EXPECT_EQ(picked.json, Json({{"ok", true}, {"path", chosen.string()}}));
  std::string args = ReadText(record.string());
  EXPECT_NE(args.find("--directory\n"), std::string::npos);
  EXPECT_NE(args.find("--filename=" + chosen.string() + "/\n"), std::string::npos);

  tools.Add("zenity", "exit 1");  // the user cancelled
  Reply cancelled = Post("/api/kestro/backup/pick-folder", Json::object());
  EXPECT_EQ(cancelled.status, 200);
  EXPECT_EQ(cancelled.json, Json({{"ok", false}, {"cancelled", true}}));
  // Having nothing to run is answered like a cancelled dialog, so a desktop without zenity gets no
  // error.
  ScopedEnv noTools("PATH", (dir.Path() / "empty").string());  // no zenity at all
  EXPECT_EQ(Post("/api/kestro/backup/pick-folder", Json::object()).json, Json({{"ok", false}, {"cancelled", true}}));
}

TEST(CloudDriveDetectionTest, CandidatesInOrderEachOnce) {
  TempDir dir;
  fs::path home = dir.Path() / "home";
  fs::create_directories(home / "Dropbox");
  fs::create_directories(home / "Google Drive");
  std::vector<DriveCandidate> candidates = CloudDriveCandidates(home.string() + "/", "");
  ASSERT_EQ(candidates.size(), 6u);
  EXPECT_EQ(candidates[0].root, (home / "Google Drive").string());
  EXPECT_EQ(candidates[5].name, "pCloud Drive");
  // Gives the folder a second name in capitals, so the repeats below differ as text but lead to
  // the same place.
  fs::create_directory_symlink(home / "Dropbox", home / "DROPBOX");
  candidates.push_back({"USB", (home / "DROPBOX").string()});  // the same folder in other letters
  candidates.push_back({"USB", (home / "Dropbox").string() + "/"});
  Json drives = DetectCloudDrives(candidates, "kodiva");
  // Of eight candidates four do not exist and two repeat Dropbox, which keeps the name from its
  // first entry.
  ASSERT_EQ(drives.size(), 2u) << drives;
  // The path proposes a subfolder for this app, which need not exist yet; root is the drive folder
  // itself.
  EXPECT_EQ(drives[0], Json({{"name", "Google Drive"}, {"path", (home / "Google Drive/Kestro Backups/kodiva").string()},
                             {"root", (home / "Google Drive").string()}}));
  EXPECT_EQ(drives[1]["name"], "Dropbox");
}

TEST_F(BackupRoutesTest, GateGuardsTheBackupRoutes) {
  Json users = Json::array({{{"name", "Owner"}, {"username", "owner"}, {"roleId", "admin"}, {"pin", "1234"}},
                            {{"name", "Till"}, {"username", "till"}, {"roleId", "cashier"}, {"pin", "2468"}}});
  // Needs no token: access control is still off, and this call switches it on for the ones after
  // it.
  ASSERT_EQ(Post("/api/kestro/rbac/save", {{"enabled", true}, {"users", users}}).status, 200);
  EXPECT_EQ(Call("GET", "/api/kestro/backup/status").status, 401);
  EXPECT_EQ(Post("/api/kestro/backup/run-now", {{"passphrase", "mango-42"}}).status, 401);
  auto signIn = [&](const char* user, const char* pin) {
    // A failed sign-in gives an empty token through the default value; for the cashier the ASSERT
    // below catches that before it shows up as a 401 further on.
    return Post("/api/kestro/rbac/login", {{"username", user}, {"pin", pin}}).json.value("token", "");
  };
  std::string cashier = signIn("till", "2468");
  ASSERT_FALSE(cashier.empty());
  EXPECT_EQ(Call("GET", "/api/kestro/backup/status?_kst_tok=" + cashier).status, 200);
  // Signed in, so 403 and no longer 401. POST carries the token in the body, GET in the query.
  EXPECT_EQ(Post("/api/kestro/backup/run-now", {{"passphrase", "mango-42"}, {"_kstToken", cashier}}).status, 403);
  // No file or password is sent here, and x.kstbkp below was never made: the right is judged
  // before the rest of the request matters.
  EXPECT_EQ(Post("/api/kestro/backup/restore", {{"_kstToken", cashier}}).status, 403);
  EXPECT_EQ(Call("GET", "/api/kestro/backup/download?file=x.kstbkp&_kst_tok=" + cashier).status, 403);
  std::string owner = signIn("owner", "1234");
  EXPECT_EQ(Post("/api/kestro/backup/run-now", {{"passphrase", "mango-42"}, {"_kstToken", owner}}).status, 200);
}

}  // namespace
}  // namespace kodiva::testing
