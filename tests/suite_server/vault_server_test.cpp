// The suite server's cloud vault over real HTTP: a copy is kept as it came and reached again
// only with its account and password's proof; every other request is refused alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/base64.h"
#include "platform/sqlite.h"
#include "suite/backup/vault_proof.h"
#include "support/http_client.h"
#include "support/suite_server_process.h"
#include "support/temp_dir.h"

namespace kodiva::testing {
namespace {

using Json = nlohmann::ordered_json;

// Drives a running suite server through its upload, status, download and delete requests, and
// checks both the replies and what lies in its data folder. The fixture gives a test its own
// folder and server process; Credentials builds the account fields and proof, and Call posts them
// under kBase. A copy has to be uploaded first, because the backup_id in that reply is what later
// download and delete paths name. The refusal table instead sends altered versions of one good
// body and compares status and error text.
const std::string kBase = "/api/suite/kodiva/cloud-backup/";
const std::string kMachine = "KSM-0123456789AB";

// A sealed file's bytes as the vault sees them: any bytes at all, including NUL and high ones.
std::string SealedBytes(char seed) {
  // The 8-byte header plus 5000 generated bytes gives 5008. Because 31 is odd, the low byte runs
  // through all 256 values before repeating: with seed 7, i = 0 gives 7, i = 8 gives 255 and i = 9
  // wraps to 30. Different seeds give different copies.
  std::string bytes = "KSTBKP1\n";
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 31 + seed) & 0xff);
  return bytes;
}

// The proof is computed over the identity made from e-mail and machine, so changing either the
// account or the password changes it. The e-mail is sent exactly as passed in, which lets a test
// try other spellings of the same account.
Json Credentials(const std::string& email, const std::string& password) {
  std::string identity = VaultIdentity(email, kMachine);
  return Json{{"email", email}, {"machine_id", kMachine}, {"vault_proof", VaultProof("kodiva", identity, password)}};
}

class VaultServerTest : public ::testing::Test {
 protected:
  VaultServerTest() : dataDir(dir / "suite-data"), server(std::make_unique<SuiteServerProcess>(dataDir)) {}

  HttpResult Call(const std::string& operation, const Json& body) {
    return Post(server->Port(), kBase + operation, body.dump());
  }
  // Uses EXPECT because ASSERT macros return without a value and so cannot stand in a function
  // that returns Json. Parsing without exceptions keeps a reply that is not JSON from throwing
  // here.
  Json Upload(const std::string& email, const std::string& password, const std::string& bytes,
              const std::string& fileName = "kodiva_backup_20261213_0900.kstbkp") {
    Json body = Credentials(email, password);
    body["filename"] = fileName;
    body["device_name"] = "Office PC";
    body["app_version"] = "1.2.0";
    body["backup_base64"] = Base64Encode(bytes);
    HttpResult reply = Call("upload", body);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Json::parse(reply.body, nullptr, false);
  }
  // Expects status 200 even for credentials that match nothing; such a caller sees an empty list,
  // not a refusal.
  Json List(const std::string& email, const std::string& password) {
    HttpResult reply = Call("status", Credentials(email, password));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Json::parse(reply.body, nullptr, false)["backups"];
  }
  // Returns the whole HTTP result unchecked, since callers expect 200 in some places and 403 in
  // others.
  HttpResult Download(const std::string& id, const std::string& email, const std::string& password) {
    Json body = Credentials(email, password);
    body["as_json"] = true;
    return Call("download/" + id, body);
  }

  // Declaration order matters: dataDir is built from dir and the server from dataDir. Destruction
  // runs in reverse, so the server object goes before the folder it works in.
  TempDir dir;
  std::string dataDir;
  std::unique_ptr<SuiteServerProcess> server;
};

TEST_F(VaultServerTest, CopyIsKeptAsItCameListedDownloadedAndDeletedByItsOwner) {
  const std::string bytes = SealedBytes(7);
  Json stored = Upload("wanjiku@example.com", "mango-42", bytes);
  ASSERT_EQ(stored["ok"], true);
  const std::string id = stored["backup_id"];
  // 5008 here: the size of the decoded copy, not of its longer Base64 text.
  EXPECT_EQ(stored["size_bytes"], bytes.size());

  // The file on the server is the upload's bytes, and the database keeps no proof in the clear.
  std::ifstream file(dataDir + "/vault/" + id + ".kstbkp", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), bytes);
  sql::Connection db(dataDir + "/suite.sqlite3");
  // The query has no WHERE clause, so it relies on running while the first upload is the only row.
  sql::Statement row(db, "SELECT proof_key FROM vault_backups");
  ASSERT_TRUE(row.Step());
  EXPECT_NE(row.Text("proof_key"), Credentials("wanjiku@example.com", "mango-42")["vault_proof"]);

  // The second copy has other bytes and a later name, so the list order can be checked and one
  // copy must survive the deletion of the other.
  Upload("wanjiku@example.com", "mango-42", SealedBytes(8), "kodiva_backup_20261213_1000.kstbkp");
  Json listed = List("wanjiku@example.com", "mango-42");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["filename"], "kodiva_backup_20261213_1000.kstbkp");  // newest first
  EXPECT_EQ(listed[1]["backup_id"], id);
  EXPECT_EQ(listed[1]["device_name"], "Office PC");
  EXPECT_FALSE(listed[1].contains("backup_base64"));

  HttpResult downloaded = Download(id, "wanjiku@example.com", "mango-42");
  ASSERT_EQ(downloaded.status, 200) << downloaded.body;
  EXPECT_EQ(Json::parse(downloaded.body)["backup_base64"], Base64Encode(bytes));

  HttpResult deleted = Call("delete/" + id, Credentials("wanjiku@example.com", "mango-42"));
  EXPECT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/vault/" + id + ".kstbkp"));
  EXPECT_EQ(List("wanjiku@example.com", "mango-42").size(), 1u);
  // A deleted id gets the same 403 as one that never existed.
  EXPECT_EQ(Download(id, "wanjiku@example.com", "mango-42").status, 403);
}

TEST_F(VaultServerTest, WrongPasswordOtherAccountAndUnknownAccountAreRefusedAlike) {
  const std::string id = Upload("wanjiku@example.com", "mango-42", SealedBytes(1))["backup_id"];
  Upload("", "mango-42", SealedBytes(2));  // the machine's own account, without an e-mail

  // Listing with a wrong password or another e-mail succeeds with nothing in it, so the reply does
  // not tell whether the account has copies.
  EXPECT_EQ(List("wanjiku@example.com", "mango-43"), Json::array());
  EXPECT_EQ(List("otieno@example.com", "mango-42"), Json::array());
  EXPECT_EQ(List("", "mango-42").size(), 1u);
  EXPECT_EQ(List(" Wanjiku@Example.com ", "mango-42").size(), 1u);  // the account is the e-mail as the app trims it

  HttpResult wrongPassword = Download(id, "wanjiku@example.com", "mango-43");
  HttpResult otherAccount = Download(id, "otieno@example.com", "mango-42");
  // Thirty-two letters have the form of an id, so this request is refused for naming no stored
  // copy and not for its shape.
  HttpResult noSuchId = Download(std::string(32, 'a'), "wanjiku@example.com", "mango-42");
  for (const HttpResult* refused : {&wrongPassword, &otherAccount, &noSuchId}) {
    EXPECT_EQ(refused->status, 403);
    // Equal bodies, not just equal statuses, are needed: any difference in wording would reveal
    // whether the id exists.
    EXPECT_EQ(refused->body, wrongPassword.body);
  }
  EXPECT_EQ(Call("delete/" + id, Credentials("wanjiku@example.com", "mango-43")).status, 403);
  EXPECT_EQ(List("wanjiku@example.com", "mango-42").size(), 1u);  // still there
}

TEST_F(VaultServerTest, RequestsWithoutAccountProofOrValidCopyAreRefused) {
  // Each variant below starts from valid credentials and breaks one thing, so the refusal can be
  // put down to that change.
  Json good = Credentials("wanjiku@example.com", "mango-42");
  Json noProof = good;
  noProof.erase("vault_proof");
  Json badProof = good;
  badProof["vault_proof"] = "not-a-digest";
  Json noAccount = good;
  noAccount["email"] = "";
  noAccount["machine_id"] = "";
  Json upload = good;
  upload["filename"] = "a.kstbkp";
  Json notBase64 = upload;
  notBase64["backup_base64"] = "***";
  Json noFileName = good;
  noFileName["backup_base64"] = Base64Encode("x");

  // Bodies are kept as text so that the array "[1]" fits beside the objects. The last download
  // case uses valid credentials and the database's own file name as id, and must get the 403 of an
  // unknown copy rather than a 422.
  struct Case {
    const char* what;
    std::string operation;
    std::string body;
    int status;
    std::string error;  // part of the refusal
  } cases[] = {
      {"list without a proof", "status", noProof.dump(), 422, "Backup Password"},
      {"delete without a proof", "delete/" + std::string(32, 'a'), noProof.dump(), 422, "Backup Password"},
      {"proof of another form", "status", badProof.dump(), 422, "vault_proof"},
      {"neither e-mail nor machine", "status", noAccount.dump(), 422, "machine_id"},
      {"upload without a copy", "upload", upload.dump(), 422, "backup_base64"},
      {"upload of no Base64", "upload", notBase64.dump(), 422, "backup_base64"},
      {"upload without a file name", "upload", noFileName.dump(), 422, "filename"},
      {"an id of another form", "download/suite.sqlite3", good.dump(), 403, "No Remote Cloud backup"},
      {"a body that is not an object", "status", "[1]", 400, ""},
  };
  for (const Case& c : cases) {
    HttpResult reply = Call(c.operation, Json::parse(c.body));
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    Json refusal = Json::parse(reply.body, nullptr, false);
    EXPECT_EQ(refusal["ok"], false) << c.what;
    // An empty expected text is found at position 0 of any string, so the "[1]" case checks only
    // the status and the false "ok".
    EXPECT_NE(refusal.value("error", "").find(c.error), std::string::npos) << c.what << ": " << reply.body;
  }
  EXPECT_EQ(HttpCall(server->Port(), "GET", kBase + "status").status, 405);
}

TEST_F(VaultServerTest, CopiesOutliveARestart) {
  const std::string id = Upload("", "mango-42", SealedBytes(3))["backup_id"];
  // The old process must be stopped first: make_unique starts the new one before the assignment
  // destroys the old, and both would otherwise run on the same dataDir.
  server->Stop();
  server = std::make_unique<SuiteServerProcess>(dataDir);
  HttpResult downloaded = Download(id, "", "mango-42");
  ASSERT_EQ(downloaded.status, 200) << downloaded.body;
  EXPECT_EQ(Json::parse(downloaded.body)["backup_base64"], Base64Encode(SealedBytes(3)));
}

}  // namespace
}  // namespace kodiva::testing
