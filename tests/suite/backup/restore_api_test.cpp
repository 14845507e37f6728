// Backups made and restored over real HTTP against a real ledger.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "common/clock.h"
#include "suite/backup/envelope.h"
#include "suite/backup/messages.h"
#include "suite/backup/primitives.h"
#include "suite/kestro_manager.h"
#include "suite/backup/backup_api_fixture.h"

namespace kodiva::testing {
namespace {

namespace fs = std::filesystem;

// Makes backups through the HTTP interface, changes the ledger, restores and compares the state
// with the one recorded earlier. The happy paths go both by file path and by upload; the refusals
// check status, message and that nothing on disk or in the ledger moved. Archives that the
// application would not produce itself are built by Archive and Entry and sealed by
// RestoreArchive, which uploads them like any other backup. The last test restores while other
// threads are writing receipts.
class RestoreApiTest : public BackupApiFixture {
 protected:
  // ASSERT macros need a function returning void, so the new unit ids are handed over in a1 and
  // b2.
  void BuildLedger() {
    a1 = AddUnit("A1", 12000);
    b2 = AddUnit("B2", 8500);
    ASSERT_EQ(Pay(a1, "SLK1A2B3C4", 12000)["ok"], true);
    ASSERT_EQ(Post("/api/settings", {{"propertyName", "Mango Court"}}).json["ok"], true);
  }
  // Touches receipts, settings and units, so a restore has something to undo in each. It pays with
  // a fixed code, so between two calls a restore must have taken the first change back.
  void ChangeLedger() {
    ASSERT_EQ(Pay(b2, "SLK9Z8Y7X6", 8500)["ok"], true);
    ASSERT_EQ(Post("/api/settings", {{"propertyName", "Renamed Court"}}).json["ok"], true);
    AddUnit("C3", 7000);
  }
  Json RunNow(Json body) { return Post("/api/kestro/backup/run-now", body).json; }

  // Seals an archive of our own making, as an uploaded file would bring it.
  Reply RestoreArchive(const Json& archive, const std::string& passphrase = "mango-42") {
    // The envelope is already text, but the upload field expects the bytes of the file as Base64,
    // hence the second encoding.
    return Post("/api/kestro/backup/restore",
                {{"passphrase", passphrase}, {"dataBase64", Base64Encode(EncryptBackupText(archive.dump(), passphrase))}});
  }
  // Size and digest describe the raw bytes before Base64. Tests that need a bad entry build a good
  // one here and then spoil a single field.
  static Json Entry(const std::string& name, const std::string& kind, const std::string& bytes) {
    return {{"name", name}, {"kind", kind}, {"size", bytes.size()}, {"sha256", Sha256Hex(bytes)},
            {"dataBase64", Base64Encode(bytes)}};
  }
  // Takes files as any JSON value, so a test can also pass something that is no array.
  static Json Archive(Json files, const std::string& slug = "kodiva") {
    return {{"magic", "KESTRO_BACKUP_ARCHIVE_V1"}, {"appSlug", slug}, {"appName", "Kodiva"}, {"version", "1.2.0"},
            {"createdAt", "2025-12-16 12:00:00"}, {"machineId", "KSM-TEST"}, {"files", std::move(files)}};
  }

  std::int64_t a1 = 0, b2 = 0;
};

TEST_F(RestoreApiTest, RoundTripByPathAndByUploadBringsTheLedgerBack) {
  BuildLedger();
  // Json::array is spelled out because a plain brace list of name and value would be read as an
  // object.
  manager->SaveDataFile(data_file::kCustomers, Json::array({{{"name", "Wanjiru"}}}));
  const Json before = State();
  std::string shared = (dir.Path() / "drive").string();
  Json run = RunNow({{"passphrase", "mango-42"}, {"networkFolder", shared}, {"downloadBase64", true}});
  ASSERT_EQ(run["ok"], true) << run;
  EXPECT_EQ(run["status"], "ok");
  EXPECT_EQ(run["networkSaved"], true);
  EXPECT_EQ(run["packedFiles"], 2);  // the ledger and the customers; the backup settings stay out
  std::string localPath = run["localPath"];
  EXPECT_TRUE(fs::exists(localPath));
  EXPECT_EQ(ReadText(localPath), ReadText(run["networkPath"].get<std::string>()));
  // The download is the very file that was saved, byte for byte.
  EXPECT_EQ(Base64Decode(run["dataBase64"].get<std::string>()), ReadText(localPath));
  EXPECT_EQ(run["sizeBytes"], fs::file_size(localPath));

  ChangeLedger();
  manager->SaveDataFile(data_file::kCustomers, Json::array());
  // Without this check, a restore that does nothing would pass the comparison further down.
  ASSERT_NE(State(), before);
  Reply byPath = Post("/api/kestro/backup/restore", {{"filePath", localPath}});  // the stored password serves
  ASSERT_EQ(byPath.status, 200) << byPath.json;
  const std::string takenAt = NowLocalText("%Y-%m-%d %H:%M:%S");  // the fixed clock's moment
  // Compares the whole reply, so an additional or missing field fails too.
  EXPECT_EQ(byPath.json, Json({{"ok", true}, {"restoredFiles", 2}, {"backupCreatedAt", takenAt},
                               {"backupVersion", "1.2.0"}, {"message", "Backup (" + takenAt + ") restored safely!"}}))
      << byPath.json;
  EXPECT_EQ(State(), before);  // the ledger's own connection sees the restored rows, totals and profile at once
  EXPECT_EQ(manager->LoadCustomers(), Json::array({{{"name", "Wanjiru"}}}));
  // The restore leaves a copy of the replaced database beside it.
  EXPECT_TRUE(fs::exists(DataFile("kodiva.sqlite3.pre_restore.bak")));

  // Possible a second time because the restore above removed the first change.
  ChangeLedger();
  // The same backup again, now as an upload and with its password in the request.
  Reply byUpload = Post("/api/kestro/backup/restore",
                              {{"passphrase", "mango-42"}, {"dataBase64", run["dataBase64"]}});
  ASSERT_EQ(byUpload.status, 200) << byUpload.json;
  EXPECT_EQ(State(), before);
  // Ids continue from the backup's counters.
  EXPECT_EQ(Pay(b2, "SLK5P6Q7R8", 100)["ok"], true);
}

TEST_F(RestoreApiTest, RefusalsChangeNothing) {
  BuildLedger();
  Json run = RunNow({{"passphrase", "mango-42"}});
  ASSERT_EQ(run["ok"], true);
  std::string sealed = ReadText(run["localPath"].get<std::string>());
  ChangeLedger();
  // The state to hold against is the changed one. Comparing with the backup's state would not show
  // a restore that went through by mistake.
  const Json changed = State();
  // One ciphertext character swapped for another Base64 letter: still well formed, so only
  // the MAC can catch it (a flip to a character outside the alphabet is a format refusal).
  std::string flipped = sealed;
  char& middle = flipped[sealed.size() / 2];
  // Whatever the letter was, the result differs from it and stays in the Base64 alphabet.
  middle = middle == 'A' ? 'B' : 'A';

  struct Case {
    const char* what;
    Json body;
    int status;
    std::string error;
  };
  // The status tells where a request failed: 422 for input that cannot be used, 404 for a file
  // that is not there, 403 for an envelope the reader refuses. Each case has a password, so none
  // stops at that earlier check.
  const Case cases[] = {
      {"wrong password", {{"passphrase", "mango-43"}, {"dataBase64", Base64Encode(sealed)}}, 403,
       backup_msg::kWrongPasswordOrDamaged},
      {"flipped bit", {{"passphrase", "mango-42"}, {"dataBase64", Base64Encode(flipped)}}, 403,
       backup_msg::kWrongPasswordOrDamaged},
      {"not Base64", {{"passphrase", "mango-42"}, {"dataBase64", "QQ==QQ=="}}, 422, backup_msg::kUploadNotDecodable},
      {"missing file", {{"passphrase", "mango-42"}, {"filePath", appDir + "backups/none.kstbkp"}}, 404,
       backup_msg::kSelectedFileUnreadable},
      {"nothing chosen", {{"passphrase", "mango-42"}}, 422, backup_msg::kSelectBackup},
      {"not a backup", {{"passphrase", "mango-42"}, {"dataBase64", Base64Encode("hello")}}, 403, backup_msg::kNotABackup},
  };
  for (const Case& c : cases) {
    Reply reply = Post("/api/kestro/backup/restore", c.body);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}})) << c.what;
  }
  EXPECT_EQ(State(), changed);
  // The copy made before a restore is missing, so the refusals came before the database was
  // touched.
  EXPECT_FALSE(fs::exists(DataFile("kodiva.sqlite3.pre_restore.bak")));
}

TEST_F(RestoreApiTest, ADamagedOrCutFileIsRefusedAsTheWholeBufferReaderRefusesItAndWritesNothing) {
  BuildLedger();
  Json run = RunNow({{"passphrase", "mango-42"}});
  ASSERT_EQ(run["ok"], true);
  const std::string sealed = ReadText(run["localPath"].get<std::string>());
  ChangeLedger();
  const Json changed = State();
  // Changes the lowest bit only, for example 'T' to 'U' in the magic. A hex digit may turn into
  // another digit or into a stray character, so the expected message is not written down here but
  // taken from DecryptBackupText.
  auto flipped = [&](std::size_t at) {
    std::string damaged = sealed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    return damaged;
  };
  auto letterSwapped = [&](std::size_t at) {  // a letter whose high bits differ: never padding bits alone
    std::string damaged = sealed;
    damaged[at] = damaged[at] == 'A' ? 'g' : 'A';
    return damaged;
  };
  // First letter after the MAC and its separator.
  const std::size_t base64Start = kEnvelopeMacOffset + kEnvelopeMacLength + 1;
  // The letter six from the end belongs to the last group of four but one, so it stands ahead of
  // any padding.
  const std::pair<const char*, std::string> cases[] = {
      {"magic", flipped(2)},
      {"salt", flipped(12)},
      {"IV", flipped(50)},
      {"MAC", flipped(kEnvelopeMacOffset + 10)},
      {"first ciphertext letter", letterSwapped(base64Start)},
      {"middle ciphertext letter", letterSwapped(sealed.size() / 2)},
      {"a ciphertext letter near the end", letterSwapped(sealed.size() - 6)},
      {"ciphertext letter made a stray", flipped(sealed.size() / 3)},
      {"cut in half", sealed.substr(0, sealed.size() / 2)},
      {"cut before the ciphertext", sealed.substr(0, base64Start - 2)},
      {"cut to the head", sealed.substr(0, 20)},
  };
  for (const auto& [what, damaged] : cases) {
    std::string path = (dir.Path() / "damaged.kstbkp").string();
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the request reads it. Truncating matters because all cases share one path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    // The whole-buffer reader sets the standard: a restore from a file must refuse the same damage
    // with the same message.
    DecryptResult whole = DecryptBackupText(damaged, "mango-42");
    ASSERT_FALSE(whole.ok) << what;
    Reply reply = Post("/api/kestro/backup/restore", {{"passphrase", "mango-42"}, {"filePath", path}});
    EXPECT_EQ(reply.status, 403) << what;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", whole.error}})) << what;
  }
  EXPECT_EQ(State(), changed);
  EXPECT_FALSE(fs::exists(DataFile("kodiva.sqlite3.pre_restore.bak")));
  // No temporary file of an abandoned restore may stay behind in the data folder.
  for (const auto& file : fs::directory_iterator(appDir + "data"))
    EXPECT_FALSE(file.path().filename().string().starts_with(".restore-")) << file.path();
}

TEST_F(RestoreApiTest, AStoreLargerThanTheReadingPiecesComesBackWhole) {
  BuildLedger();
  Json customers = Json::array();
  // The accented letter, quotes and backslash add multi-byte characters and JSON escapes, which
  // can then fall across the edge of a piece. The changing numbers make each record different, so
  // lost or swapped pieces show up.
  for (int i = 0; i < 30000; ++i)
    customers.push_back({{"name", "Customer " + std::to_string(i)}, {"phone", "2547" + std::to_string(10000000 + i)},
                         {"note", "Ndizi \u00e9 \"quoted\" \\ slash " + std::to_string(i * 7919)}});
  manager->SaveDataFile(data_file::kCustomers, customers);
  // 2u << 20 is 2 MiB. The check keeps the test meaningful should the stored form ever shrink.
  ASSERT_GT(fs::file_size(DataFile(data_file::kCustomers)), 2u << 20);
  const Json before = State();
  Json run = RunNow({{"passphrase", "mango-42"}, {"downloadBase64", true}});
  ASSERT_EQ(run["ok"], true);
  // Neither body has a password; the one stored by the run above serves both.
  for (const Json& body : {Json{{"filePath", run["localPath"]}}, Json{{"dataBase64", run["dataBase64"]}}}) {
    ChangeLedger();
    manager->SaveDataFile(data_file::kCustomers, Json::array());
    Reply reply = Post("/api/kestro/backup/restore", body);
    ASSERT_EQ(reply.status, 200) << reply.json;
    EXPECT_EQ(reply.json["restoredFiles"], 2);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(manager->LoadCustomers(), customers);
  }
}

TEST_F(RestoreApiTest, PasswordComesFromTheRequestOrTheStore) {
  // The request lacks both password and backup, and the answer asks for the password: that check
  // comes first.
  Reply none = Post("/api/kestro/backup/restore", Json::object());
  EXPECT_EQ(none.status, 422);
  EXPECT_EQ(none.json["error"], backup_msg::kEnterPasswordToRestore);
  // A password too short in the request falls back to the stored one.
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"passphrase", "stored-pass"}}).status, 200);
  // An archive with an empty list of files is accepted and simply restores nothing.
  Reply stored = RestoreArchive(Archive(Json::array()), "stored-pass");
  EXPECT_EQ(stored.status, 200) << stored.json;
  // The envelope is sealed with the stored password, so it could not be opened if "abc" were used.
  Reply shortOne = Post("/api/kestro/backup/restore",
                              {{"passphrase", "abc"}, {"dataBase64", Base64Encode(EncryptBackupText(
                                                                        Archive(Json::array()).dump(), "stored-pass"))}});
  EXPECT_EQ(shortOne.status, 200) << shortOne.json;
}

TEST_F(RestoreApiTest, ArchiveChecksBeforeAnythingIsWritten) {
  // A known content to compare with once all the refusals are through.
  manager->SaveDataFile(data_file::kCustomers, Json::array());
  const std::string customers = R"([{"name":"Restored"}])";
  Json badDigest = Entry("kestro_customers.json", "json", customers);
  // A well-formed digest of a different text, so only the comparison with the data can find it.
  badDigest["sha256"] = Sha256Hex("other");
  Json badData = Entry("kestro_business.json", "json", "{}");
  badData["dataBase64"] = "Q";
  Json noMagic = Archive(Json::array());
  noMagic.erase("magic");
  struct Case {
    const char* what;
    Json archive;
    std::string error;
  };
  // In the last two cases a good entry stands before the bad one. Code that wrote each entry as
  // soon as it was checked would leave the good one behind, so all entries must pass before the
  // first is written. "Duka" also shows that the slug is lowered for the message.
  const Case cases[] = {
      {"other application", Archive(Json::array({Entry("kestro_customers.json", "json", customers)}), "Duka"),
       backup_msg::ForeignApp("duka", "kodiva")},
      {"no magic", noMagic, backup_msg::kUnsupportedVersion},
      {"no files", Archive(Json("none")), backup_msg::kNoRestorableFiles},
      {"digest mismatch", Archive(Json::array({Entry("kestro_business.json", "json", "{}"), badDigest})),
       backup_msg::EntryDigestMismatch("kestro_customers.json")},
      {"undecodable entry", Archive(Json::array({Entry("kestro_customers.json", "json", customers), badData})),
       backup_msg::EntryUndecodable("kestro_business.json")},
  };
  for (const Case& c : cases) {
    Reply reply = RestoreArchive(c.archive);
    EXPECT_EQ(reply.status, 422) << c.what;
    EXPECT_EQ(reply.json["error"], c.error) << c.what;
  }
  EXPECT_EQ(manager->LoadCustomers(), Json::array());
  EXPECT_FALSE(fs::exists(DataFile("kestro_business.json")));

  // The envelope opens and the text is valid JSON, but it is an array and not an archive object.
  // The message is that of a foreign file, yet the status is 422 because the password was right.
  Reply notJson = Post("/api/kestro/backup/restore",
                             {{"passphrase", "mango-42"}, {"dataBase64", Base64Encode(EncryptBackupText("[1]", "mango-42"))}});
  EXPECT_EQ(notJson.status, 422);
  EXPECT_EQ(notJson.json["error"], backup_msg::kNotABackup);
}

TEST_F(RestoreApiTest, EntryNamesStayInsideTheDataFolder) {
  // A count other than the default of 30, so it can be recognised after the restore.
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"passphrase", "mango-42"}, {"keepCount", 9}}).status, 200);
  // Only the third entry is written: its folders are cut off at both kinds of slash and
  // kestro_business.json remains. The others point upwards, carry the name of the backup settings
  // or are no data file.
  Json archive = Archive(Json::array({
      Entry("../x.json", "json", "{}"),
      Entry("..", "json", "{}"),
      Entry("sub/dir\\kestro_business.json", "json", R"({"name":"Bare"})"),
      Entry("kestro_backup_config.json", "json", R"({"passphrase":"stolen"})"),
      Entry("notes.txt", "text", "hello"),
  }), "");  // an archive without a slug is accepted
  Reply reply = RestoreArchive(archive);
  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["restoredFiles"], 1);
  // Looks both outside the data folder and inside it, since cutting "../" off could still have
  // left an x.json there.
  EXPECT_FALSE(fs::exists(appDir + "x.json"));
  EXPECT_FALSE(fs::exists(DataFile("x.json")));
  EXPECT_FALSE(fs::exists(DataFile("notes.txt")));
  EXPECT_EQ(manager->LoadBusiness()["name"], "Bare");
  Json status = Call("GET", "/api/kestro/backup/status").json;
  EXPECT_EQ(status["config"]["keepCount"], 9);  // this installation's settings survive
  EXPECT_EQ(status["config"]["passphraseMask"], "********");
  EXPECT_EQ(status["config"]["passphraseConfigured"], true);
}

TEST_F(RestoreApiTest, RestoreWhileReceiptsAreWritten) {
  BuildLedger();
  Json run = RunNow({{"passphrase", "mango-42"}});
  ASSERT_EQ(run["ok"], true);
  // Recorded before the writers start, so it holds exactly the codes contained in the backup.
  std::set<std::string> backupCodes;
  for (auto q = db->NewQuery("SELECT mpesa_code FROM rent_receipts;"); !q.Eof(); q.Next()) backupCodes.insert(q.Text("mpesa_code"));

  std::atomic<bool> stop{false};
  std::atomic<int> databaseErrors{0};
  std::vector<std::thread> writers;
  // The thread number is captured by value because the loop changes w while the threads start.
  // Everything else is shared by reference and must outlive them, which the join below ensures.
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; !stop && i < 400; ++i) {
        // Thread number and counter make each code unique, for example SX1N100005 for thread 1 and
        // i = 5, so no write can fail as a repeat.
        std::string code = "SX" + std::to_string(w) + "N" + std::to_string(100000 + i);
        HttpResult result = HttpCall(api->Port(), "POST", "/api/receipt",
                                     Json({{"unitID", a1}, {"mpesaCode", code}, {"rentKES", 10}}).dump());
        // Parses without exceptions, as one leaving a thread's function would end the whole
        // program.
        Json reply = Json::parse(result.body, nullptr, false);
        if (result.status != 200 || reply["ok"] != true) ++databaseErrors;
      }
    });
  // Gives the writers time to be under way when the first restore begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int round = 0; round < 3; ++round) {
    Reply restored = Post("/api/kestro/backup/restore", {{"filePath", run["localPath"]}});
    // EXPECT rather than ASSERT: returning here would destroy threads that are still joinable, and
    // that ends the program.
    EXPECT_EQ(restored.status, 200) << restored.json;
  }
  stop = true;
  // The tables are read only after all writers have ended, so no row can appear between the
  // checks.
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(databaseErrors, 0);

  // The receipts table is the backup's, plus receipts written after the last restore; never a mix.
  std::set<std::string> codes;
  for (auto q = db->NewQuery("SELECT mpesa_code FROM rent_receipts;"); !q.Eof(); q.Next()) codes.insert(q.Text("mpesa_code"));
  // Checked in one direction only, as receipts written after the last restore are allowed on top.
  for (const std::string& code : backupCodes) EXPECT_TRUE(codes.count(code)) << code;
  EXPECT_EQ(db->NewQuery("PRAGMA integrity_check;").Text("integrity_check"), "ok");
  // The running totals kept by triggers agree with the rows after every restore.
  Json state = State();
  // Works the totals out again from the rows; had the running ones drifted, the state would now
  // differ from the one taken just before.
  db->RecomputeTotals();
  EXPECT_EQ(State(), state);
}

}  // namespace
}  // namespace kodiva::testing
