// The cloud vault from the desktop's side, over real HTTP: backups uploaded by a run, listed,
// restored and deleted against the real suite server; what is sent, and every refusal, against
// a recording stand-in; and the suite server out of reach.

#include <gtest/gtest.h>

#include <mutex>

#include "common/base64.h"
#include "common/text.h"
#include "suite/backup/envelope.h"
#include "suite/backup/file_io.h"
#include "suite/backup/messages.h"
#include "suite/backup/primitives.h"
#include "suite/backup/vault_proof.h"
#include "suite/kestro_manager.h"
#include "suite/suite_server.h"
#include "suite/backup/backup_api_fixture.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/suite_server_process.h"

namespace kodiva::testing {
namespace {

// Drives the backup API over HTTP and checks both the desktop's replies and what reaches the cloud
// vault. RunNow starts a backup that may upload, and Vault posts the status, restore and delete
// operations. The two derived fixtures differ only in what stands behind kVaultBaseVariable: a
// suite server process that really keeps backups, or a local server that records requests and
// gives canned answers. Settings carry over between calls of one test, so a later request may
// leave out the e-mail or password that an earlier one stored, and the order of calls matters.
class VaultApiTest : public BackupApiFixture {
 protected:
  Json RunNow(Json body) { return Post("/api/kestro/backup/run-now", body).json; }
  Reply Vault(const std::string& operation, const Json& body) {
    return Post("/api/kestro/backup/cloud/" + operation, body);
  }
  // The proof the suite server must see for this installation's account.
  std::string ProofFor(const std::string& identity, const std::string& password) {
    return Sha256Hex("KDV_VAULT_PROOF_V1|kodiva|" + identity + "|" + password);
  }
};

class VaultWithServerTest : public VaultApiTest {
 protected:
  VaultWithServerTest()
      : server(std::make_unique<SuiteServerProcess>((dir.Path() / "suite-data").string())),
        env(suite_server::kVaultBaseVariable, server->BaseUrl()) {}

  // Members are initialised in declaration order, so server has to stay above env, whose value is
  // the URL of the server already started. It is held by pointer and can be stopped in the middle
  // of a test while env still names its address.
  std::unique_ptr<SuiteServerProcess> server;
  ScopedEnv env;
};

TEST_F(VaultWithServerTest, BackupRunUploadsAndTheCopyIsListedRestoredAndDeleted) {
  std::int64_t a1 = AddUnit("A1", 12000);
  ASSERT_EQ(Pay(a1, "SLK1A2B3C4", 12000)["ok"], true);
  const Json before = State();

  Json run = RunNow({{"passphrase", "mango-42"}, {"cloudEmail", " Wanjiku@Example.com "}, {"uploadToCloud", true}});
  ASSERT_EQ(run["status"], "ok") << run;
  EXPECT_NE(run["message"].get<std::string>().find(backup_msg::kSavedDeviceAndCloud), std::string::npos) << run;
  const std::string fileName = run["fileName"];

  // The stored settings now name the account: the list needs no body.
  Reply listed = Vault("status", Json::object());
  ASSERT_EQ(listed.status, 200) << listed.raw;
  ASSERT_EQ(listed.json["backups"].size(), 1u) << listed.raw;
  EXPECT_EQ(listed.json["backups"][0]["filename"], fileName);
  // Restore and delete take the id given by the vault, not the file name, so it has to be read
  // from the list first.
  const std::string id = listed.json["backups"][0]["backup_id"];

  // A second receipt after the backup gives the restore something to undo. Without the inequality
  // check, the comparison after the restore could pass even if nothing had been restored.
  ASSERT_EQ(Pay(AddUnit("B2", 8500), "SLK9Z8Y7X6", 8500)["ok"], true);
  ASSERT_NE(State()["receipts"], before["receipts"]);

  // The password is one character off. The two receipts counted below are A1's and B2's: a refused
  // restore must leave the newer data in place.
  Reply wrong = Vault("restore", {{"backupId", id}, {"passphrase", "mango-43"}});
  EXPECT_EQ(wrong.status, 403) << wrong.raw;
  EXPECT_NE(wrong.raw.find("No Remote Cloud backup matches"), std::string::npos) << wrong.raw;  // the vault's refusal
  EXPECT_EQ(Count("rent_receipts"), 2);

  // No password is posted, so the one stored by the run is used. This also shows that the wrong
  // one tried above did not replace it.
  Reply restored = Vault("restore", {{"backupId", id}});
  ASSERT_EQ(restored.status, 200) << restored.raw;
  EXPECT_EQ(restored.json["ok"], true);
  Json after = State();
  EXPECT_EQ(after["receipts"], before["receipts"]);
  EXPECT_EQ(after["units"], before["units"]);

  Reply deleted = Vault("delete", {{"backupId", id}, {"cloudEmail", "wanjiku@example.com"}});
  EXPECT_EQ(deleted.status, 200) << deleted.raw;
  EXPECT_EQ(Vault("status", Json::object()).json["backups"], Json::array());
  // A deleted id gets the same 403 as a wrong password did, so the status does not tell the two
  // cases apart.
  EXPECT_EQ(Vault("restore", {{"backupId", id}}).status, 403);
}

TEST_F(VaultWithServerTest, EveryCallFailsCleanlyOnceTheSuiteServerIsGone) {
  // env still holds the stopped server's URL, so the calls below fail at the connection and not
  // for want of an address.
  server->Stop();
  Json run = RunNow({{"passphrase", "mango-42"}, {"uploadToCloud", true}});
  // A failed upload lowers the run to a warning instead of failing it, because the local copy was
  // still written; its existence is checked below.
  EXPECT_EQ(run["status"], "warning") << run;
  // The prefix and the reason are searched for as one string, so they must stand next to each
  // other in the message.
  EXPECT_NE(run["message"].get<std::string>().find(std::string(backup_msg::kRemoteCloudNote) +
                                                   backup_msg::kVaultUnreachable),
            std::string::npos)
      << run;
  EXPECT_TRUE(std::filesystem::exists(run["localPath"].get<std::string>())) << run;

  const struct {
    const char* operation;
    const char* error;
  } cases[] = {{"status", backup_msg::kVaultListUnreachable},
               {"restore", backup_msg::kVaultDownloadUnreachable},
               {"delete", backup_msg::kVaultDeleteUnreachable}};
  for (const auto& c : cases) {
    // One body serves all three operations. It has an id and a password long enough to pass the
    // input checks, so the reply is the 503 of a lost connection and not a 422.
    Reply reply = Vault(c.operation, {{"backupId", std::string(32, 'a')}, {"passphrase", "mango-42"}});
    EXPECT_EQ(reply.status, 503) << c.operation;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}})) << c.operation;
  }
}

// A vault that records what it is sent and answers what the test says.
class VaultStandInTest : public VaultApiTest {
 protected:
  VaultStandInTest()
      : vault([this](const RecordedRequest&) {
          // The answer is copied out while the lock is held, so a request never reads it half
          // replaced by AnswerWith.
          std::lock_guard guard(mutex);
          return answer;
        }),
        env(suite_server::kVaultBaseVariable, vault.BaseUrl()) {}

  void AnswerWith(CannedReply reply) {
    std::lock_guard guard(mutex);
    answer = std::move(reply);
  }
  // Parsing runs without exceptions: a malformed body becomes a discarded value that fails the
  // caller's comparison. At least one request must have been recorded, since back() on an empty
  // list is undefined.
  Json LastBody() { return Json::parse(vault.Requests().back().body, nullptr, false); }
  // Keys come out in the order the object holds them, which lets a test pin the order of members
  // as well as their names.
  std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  }

  // The handler uses mutex and answer, so both are declared before vault: they exist before it can
  // serve a request and are destroyed after it.
  std::mutex mutex;
  // This is enough for an upload to count as done, so a run ends in "ok" unless the test has
  // called AnswerWith.
  CannedReply answer{200, R"({"ok":true,"backups":[]})"};
  LoopbackHttpServer vault;
  ScopedEnv env;
};

TEST_F(VaultStandInTest, RequestsCarryTheAccountAndProofTheVaultExpects) {
  // No e-mail: the proof stands for the machine id, and "email" is sent empty.
  Json run = RunNow({{"passphrase", " mango-42 "}, {"uploadToCloud", true}});
  ASSERT_EQ(run["status"], "ok") << run;
  RecordedRequest upload = vault.Requests().back();
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.target, "/api/suite/kodiva/cloud-backup/upload");
  EXPECT_EQ(upload.Header("Content-Type"), "application/json");
  EXPECT_EQ(upload.Header("Accept"), "application/json");
  Json body = Json::parse(upload.body);
  // The expected list is not alphabetical: members must be sent in exactly this order, and an
  // extra one fails the test.
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"email", "machine_id", "vault_proof", "filename", "device_name",
                                                  "app_version", "backup_base64"}));
  EXPECT_EQ(body["email"], "");
  EXPECT_EQ(body["machine_id"], manager->MachineId());
  // The machine id is lower-cased for the proof but sent unchanged as machine_id. The password was
  // posted with spaces around it and is hashed without them.
  EXPECT_EQ(body["vault_proof"], ProofFor(ToLower(manager->MachineId()), "mango-42"));
  EXPECT_EQ(body["filename"], run["fileName"]);
  EXPECT_EQ(body["app_version"], "1.2.0");
  EXPECT_FALSE(body["device_name"].get<std::string>().empty());
  EXPECT_EQ(Base64Decode(body["backup_base64"].get<std::string>()),
            ReadFileBytes(run["localPath"].get<std::string>()));  // the sealed file's bytes, exactly

  // A stored password of 3 characters: the list and delete go without a proof.
  ASSERT_EQ(Post("/api/kestro/backup/config", {{"cloudEmail", "Otieno@Example.com"}}).status, 200);
  Vault("status", {{"passphrase", "abc"}});
  // Comparing the whole body also proves that no vault_proof member was sent, not even an empty
  // one.
  EXPECT_EQ(LastBody(), Json({{"email", "otieno@example.com"}, {"machine_id", manager->MachineId()}}));
  // The id goes into the URL path, so its slash and question mark must be sent as %2F and %3F;
  // unescaped, they would add a path segment and start a query.
  Vault("delete", {{"backupId", "b/7?x"}, {"passphrase", "abc"}});
  EXPECT_EQ(vault.Requests().back().target, "/api/suite/kodiva/cloud-backup/delete/b%2F7%3Fx");
  EXPECT_FALSE(LastBody().contains("vault_proof"));

  Vault("restore", {{"backupId", "b7"}, {"passphrase", "mango-42"}});
  EXPECT_EQ(vault.Requests().back().target, "/api/suite/kodiva/cloud-backup/download/b7");
  // Now that an e-mail is stored, it takes the machine id's place in the proof, while machine_id
  // is still sent beside it.
  EXPECT_EQ(LastBody(), Json({{"email", "otieno@example.com"},
                              {"machine_id", manager->MachineId()},
                              {"vault_proof", ProofFor("otieno@example.com", "mango-42")},
                              {"as_json", true}}));
}

TEST_F(VaultStandInTest, UploadFailuresBecomeTheRunsWarning) {
  // An upload counts as done only if the body says so: code 200 with ok false fails, and so does
  // code 201 with the string "yes", because ok must be the boolean true. The vault's own error
  // text is used, trimmed, when there is one; otherwise the note gives the HTTP code, as for the
  // HTML page with 500.
  const struct {
    CannedReply reply;
    std::string note;
  } cases[] = {
      {{200, R"({"ok":false})"}, "Remote Cloud upload did not complete (code 200)."},
      {{507, R"({"ok":false,"error":"  Vault is full.  "})"}, "Vault is full."},
      {{500, "<html>oops</html>", "text/html"}, "Remote Cloud upload did not complete (code 500)."},
      {{201, R"({"ok":"yes"})"}, "Remote Cloud upload did not complete (code 201)."},
  };
  for (const auto& c : cases) {
    AnswerWith(c.reply);
    Json run = RunNow({{"passphrase", "mango-42"}, {"uploadToCloud", true}});
    EXPECT_EQ(run["status"], "warning") << c.note;
    EXPECT_NE(run["message"].get<std::string>().find(std::string(backup_msg::kRemoteCloudNote) + c.note),
              std::string::npos)
        << run;
  }
}

TEST_F(VaultStandInTest, RestoreAndDeleteRefuseBadInputAndRelayTheVaultsAnswers) {
  // One unit is stored first, so that a restore which wrongly wiped or replaced the data would
  // change the count checked after each case.
  AddUnit("A1", 12000);
  const std::int64_t units = Count("units");
  // The first three cases are refused with 422 on their input alone, so their canned reply is left
  // at its default. The text [1,2] is valid JSON but not an object, which is enough for 502. A
  // backup_base64 of spaces counts as an empty copy and gives 404. In the copy sealed with
  // other-pass the vault agrees, and the 403 comes from the desktop failing to open the envelope.
  const struct {
    const char* what;
    const char* operation;
    Json body;
    CannedReply reply;
    int status;
    std::string raw;  // the exact reply; empty: {"ok":false,"error":error}
    std::string error;
  } cases[] = {
      {"restore without an id", "restore", {{"passphrase", "mango-42"}}, {}, 422, "", backup_msg::kVaultSelectBackup},
      {"restore with a short password", "restore", {{"backupId", "b7"}, {"passphrase", "abc"}}, {}, 422, "",
       backup_msg::kVaultRestorePassword},
      {"delete without an id", "delete", {{"backupId", "  "}}, {}, 422, "", backup_msg::kVaultMissingId},
      {"a vault refusal", "restore", {{"backupId", "b7"}, {"passphrase", "mango-42"}},
       {403, R"({"ok":false,"error":"No match."})"}, 403, R"({"ok":false,"error":"No match."})", ""},
      {"a reply that is not JSON", "restore", {{"backupId", "b7"}, {"passphrase", "mango-42"}}, {200, "[1,2]"}, 502,
       "", backup_msg::kVaultUnreadable},
      {"an empty copy", "restore", {{"backupId", "b7"}, {"passphrase", "mango-42"}},
       {200, R"({"ok":true,"backup_base64":"   "})"}, 404, "", backup_msg::kVaultEmptyCopy},
      {"a copy sealed with another password", "restore", {{"backupId", "b7"}, {"passphrase", "mango-42"}},
       {200, R"({"ok":true,"backup_base64":")" + Base64Encode(EncryptBackupText("{}", "other-pass")) + "\"}"}, 403, "",
       backup_msg::kWrongPasswordOrDamaged},
      {"a delete relayed", "delete", {{"backupId", "b7"}, {"passphrase", "mango-42"}},
       {404, R"({"ok":false,"error":"Gone."})"}, 404, R"({"ok":false,"error":"Gone."})", ""},
  };
  for (const auto& c : cases) {
    AnswerWith(c.reply);
    Reply reply = Vault(c.operation, c.body);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
    // Relayed answers are compared as raw text, which shows that the vault's body passes through
    // byte for byte and is not rebuilt.
    if (c.raw.empty())
      EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}})) << c.what;
    else
      EXPECT_EQ(reply.raw, c.raw) << c.what;
    EXPECT_EQ(Count("units"), units) << c.what;
  }
}

}  // namespace
}  // namespace kodiva::testing
