// Access control over real HTTP: the suite router with its gate in front of the real
// ledger routes, on a temporary application folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

#include "suite/access/access_control.h"
#include "suite/access/messages.h"
#include "suite/suite_ledger_fixture.h"

namespace kodiva::testing {
namespace {

// Fixture whose PIN limiter runs on a clock the tests move by hand, so a lock-out of 30 seconds
// passes without waiting. The clock is atomic so that it can be read from another thread while a
// test changes it.
class AccessApiTest : public SuiteLedgerFixture {
 protected:
  AccessApiTest() { manager->PinAttempts() = TPinAttemptLimiter([this] { return nowMs.load(); }); }

  // Switches access control on with the owner's PIN 1234 and one account per preset role
  // (user name = role id, PIN 2468); returns the owner's token from the first switch-on.
  std::string SwitchOn() {
    // The owner gets a PIN in the same request that switches access control on, because without
    // one the save is refused with 422. The staff accounts are sent without an id and get one from
    // the save.
    Json users = Json::array();
    users.push_back({{"id", "usr-admin"}, {"name", "Admin / Owner"}, {"username", "admin"}, {"roleId", "admin"},
                     {"pin", "1234"}});
    for (const char* role : {"manager", "cashier", "accountant", "viewer"})
      users.push_back({{"name", std::string("Staff ") + role}, {"username", role}, {"roleId", role}, {"pin", "2468"}});
    Reply reply = Post("/api/kestro/rbac/save", {{"enabled", true}, {"users", users}});
    EXPECT_EQ(reply.status, 200) << reply.raw;
    return reply.json.value("token", "");
  }
  // A failed sign-in is reported but does not stop the test; the token is then empty, and callers
  // that compare it see that.
  std::string SignIn(const std::string& username, const std::string& pin = "2468") {
    Reply reply = Post("/api/kestro/rbac/login", {{"username", username}, {"pin", pin}});
    EXPECT_EQ(reply.status, 200) << reply.raw;
    return reply.json.value("token", "");
  }
  std::string StoreText() { return DataText("kestro_rbac.json"); }
  std::vector<std::string> AuditEvents() {
    std::vector<std::string> events;
    // Sent without a token, which works even when access control is on, because the configuration
    // may be read without a session. The array is copied into a variable first, since the reply is
    // a temporary that a loop over it would outlive. The newest entry comes first.
    Json log = Call("GET", "/api/kestro/rbac/config").json["auditLog"];
    for (const Json& entry : log)
      events.push_back(entry["actor"].get<std::string>() + ": " + entry["event"].get<std::string>());
    return events;
  }

  std::atomic<std::int64_t> nowMs{1'000'000};
};

// The two refusals can be told apart by their flag: rbacRequired comes with 401 when there is no
// session, rbacDenied with 403 when the session's role lacks the right.
const Json kSignInReply = {{"ok", false}, {"rbacRequired", true}, {"error", access_msg::kSignInRequired}};
Json Denied(const char* error) { return {{"ok", false}, {"rbacDenied", true}, {"error", error}}; }

TEST_F(AccessApiTest, OffByDefaultEverythingPasses) {
  EXPECT_EQ(Call("DELETE", "/api/kestro/customers?id=x").status, 200);
  Reply config = Call("GET", "/api/kestro/rbac/config");
  EXPECT_EQ(config.json["enabled"], false);
  // While access control is off, a request without a session counts as the owner.
  EXPECT_EQ(config.json["currentUser"]["id"], "usr-admin");
}

TEST_F(AccessApiTest, WithoutASessionReadingIsOpenAndWritingNeedsASignIn) {
  SwitchOn();
  EXPECT_EQ(Call("GET", "/api/kestro/customers").status, 200);
  EXPECT_EQ(Call("GET", "/api/state").status, 200);
  Reply write = Post("/api/kestro/customers", {{"name", "Wanjiru"}});
  EXPECT_EQ(write.status, 401);
  EXPECT_EQ(write.json, kSignInReply);
  // Open reading has exceptions: the backup status asks for a sign-in although it is a GET.
  EXPECT_EQ(Call("GET", "/api/kestro/backup/status").status, 401);
  EXPECT_EQ(Post("/api/receipt", Json::object()).status, 401);
  // Browsers send a preflight OPTIONS without the page's credentials, so the gate must let it
  // through. Which status the route then gives does not matter here.
  EXPECT_NE(Call("OPTIONS", "/api/receipt").status, 401);
}

TEST_F(AccessApiTest, PresetRolesAgainstSuiteAndLedgerRoutes) {
  SwitchOn();
  std::string cashier = SignIn("cashier");
  std::string accountant = SignIn("ACCOUNTANT");  // user names in another letter case

  // One role, three outcomes: a cashier may add a customer, may not delete one, and gets a
  // separate message when an export is refused.
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", cashier), {{"name", "Wanjiru"}}).status, 200);
  Reply del = Call("DELETE", WithToken("/api/kestro/customers?id=x", cashier));
  EXPECT_EQ(del.status, 403);
  EXPECT_EQ(del.json, Denied(access_msg::kRestricted));
  Reply download = Call("GET", WithToken("/api/kestro/backup/download", cashier));
  EXPECT_EQ(download.status, 403);
  EXPECT_EQ(download.json, Denied(access_msg::kExportDenied));

  Reply preview = Post(WithToken("/api/receipt-preview", accountant), Json::object());
  // Only the gate is tested: whatever the ledger says to an empty receipt, it must not be 401 or
  // 403.
  EXPECT_NE(preview.status, 401);
  EXPECT_NE(preview.status, 403);
  Reply settings = Post(WithToken("/api/settings", accountant), {{"propertyName", "Changed"}});
  EXPECT_EQ(settings.status, 403);
  EXPECT_EQ(settings.json, Denied(access_msg::kRestricted));
  // The same empty body that passed as a preview is stopped here, because this route writes. The
  // message is the read-only one, not the general one used for the settings.
  Reply receipt = Post(WithToken("/api/receipt", accountant), Json::object());
  EXPECT_EQ(receipt.status, 403);
  EXPECT_EQ(receipt.json, Denied(access_msg::kReadOnly));
}

TEST_F(AccessApiTest, TokensFromQueryAndBody) {
  SwitchOn();
  std::string cashier = SignIn("cashier");
  std::string viewer = SignIn("viewer");
  // The query's token wins over the body's.
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", cashier), {{"name", "A"}, {"_kstToken", viewer}}).status, 200);
  // With the two tokens swapped the viewer's lack of write rights decides, so the body's token
  // does not step in when the query's is refused.
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", viewer), {{"name", "A"}, {"_kstToken", cashier}}).status, 403);
  EXPECT_EQ(Post("/api/kestro/customers", {{"name", "A"}, {"_kstToken", cashier}}).status, 200);
  // Tokens match in either letter case. The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  std::string lower = cashier;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", lower), {{"name", "A"}}).status, 200);

  EXPECT_EQ(Post("/api/kestro/rbac/logout", {{"token", cashier}}).json, Json({{"ok", true}}));
  // An ended session counts as none, so the answer is 401 and not 403.
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", cashier), {{"name", "A"}}).status, 401);
  std::vector<std::string> events = AuditEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "Staff cashier: Signed out / locked workstation");
}

TEST_F(AccessApiTest, SuspendedAccountsCannotSignIn) {
  std::string owner = SwitchOn();
  Json config = Call("GET", WithToken("/api/kestro/rbac/config", owner)).json;
  Json users = config["users"];
  // Edits the list the configuration route returned and sends all of it back, since the save takes
  // the whole user list and not single changes.
  for (Json& u : users)
    if (u["username"] == "cashier") u["active"] = false;
  ASSERT_EQ(Post("/api/kestro/rbac/save", {{"token", owner}, {"users", users}}).status, 200);
  Reply reply = Post("/api/kestro/rbac/login", {{"username", "Cashier"}, {"pin", "2468"}});
  // The PIN is right, so it is the suspension that refuses the sign-in.
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.json["error"], access_msg::kSuspended);
}

TEST_F(AccessApiTest, FiveWrongPinsThenAWait) {
  SwitchOn();
  // The clock stands still here. The fifth wrong PIN is still answered with 401; the lock shows at
  // the sixth attempt, which gets 429 although its PIN is right.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Post("/api/kestro/rbac/login", {{"username", "cashier"}, {"pin", "0000"}}).status, 401);
  Reply locked = Post("/api/kestro/rbac/login", {{"username", "cashier"}, {"pin", "2468"}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.json["error"], access_msg::TooManyAttempts(30));
  // Moves the clock by exactly the 30 seconds named in the message, so the lock must end at that
  // moment and not after it.
  nowMs += 30'000;
  EXPECT_FALSE(SignIn("cashier").empty());
  std::vector<std::string> events = AuditEvents();
  // Five wrong PINs and the attempt refused during the lock make 6; the sign-in after the wait is
  // logged under another text.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Staff cashier: Failed PIN sign-in attempt blocked"), 6);
}

TEST_F(AccessApiTest, AdministrationRulesAndPinsNeverLeave) {
  // Switching on needs an owner PIN.
  Reply noPin = Post("/api/kestro/rbac/save", {{"enabled", true}});
  EXPECT_EQ(noPin.status, 422);
  EXPECT_EQ(noPin.json["error"], access_msg::kOwnerPinFirst);

  std::string owner = SwitchOn();
  ASSERT_FALSE(owner.empty());
  // The token handed out at the first switch-on is a working session, so owners do not shut
  // themselves out.
  EXPECT_EQ(Post(WithToken("/api/kestro/customers", owner), {{"name", "Works"}}).status, 200);

  std::string manager = SignIn("manager");
  Reply denied = Post("/api/kestro/rbac/save", {{"token", manager}, {"autoLockMinutes", 9}});
  EXPECT_EQ(denied.status, 403);
  EXPECT_EQ(denied.json, Denied(access_msg::kAdminRequired));

  Json users = Call("GET", WithToken("/api/kestro/rbac/config", owner)).json["users"];
  Json noOwner = Json::array();
  for (const Json& u : users)
    if (u["roleId"] != "admin") noOwner.push_back(u);
  Reply lastOwner = Post("/api/kestro/rbac/save", {{"token", owner}, {"users", noOwner}});
  EXPECT_EQ(lastOwner.status, 422);
  EXPECT_EQ(lastOwner.json["error"], access_msg::kOwnerMustRemain);

  // Saved without a PIN, every account keeps its own.
  ASSERT_EQ(Post("/api/kestro/rbac/save", {{"token", owner}, {"users", users}}).status, 200);
  EXPECT_FALSE(SignIn("cashier").empty());

  std::string store = StoreText();
  // The quotes are part of the search: digits that happen to occur inside a hash do not match, and
  // "pin" as a whole key does not match "pinHash".
  for (const char* pin : {"\"1234\"", "\"2468\"", "\"pin\""}) EXPECT_EQ(store.find(pin), std::string::npos) << pin;
  for (const std::string& raw : {Call("GET", WithToken("/api/kestro/rbac/config", owner)).raw,
                                 Post("/api/kestro/rbac/login", {{"username", "admin"}, {"pin", "1234"}}).raw}) {
    EXPECT_EQ(raw.find("pinHash"), std::string::npos);
    EXPECT_EQ(raw.find("\"pin\""), std::string::npos);
  }
  struct stat info {};
  ASSERT_EQ(stat((appDir + "data/kestro_rbac.json").c_str(), &info), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the file's owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

}  // namespace
}  // namespace kodiva::testing
