/*
 * Checks the gate that decides whether a request may go on. The gate takes method, path, query and
 * body, finds a token, follows it through the session list to a user in the store, and weighs that
 * user's role against what the request would do. A refusal carries a status and a JSON body.
 * Further tests cover what surrounds the gate: the making of session tokens, and the configuration
 * built from the same store and sessions, which must not give away a PIN.
 */
#include "suite/access/request_gate.h"

#include <gtest/gtest.h>

#include "suite/access/messages.h"
#include "common/text.h"
#include "suite/access/rbac_config.h"

namespace kodiva {
namespace {

using Json = RbacJson;

class RequestGateTest : public ::testing::Test {
 protected:
  // The default store has access control off, in which state the gate lets everything through, so
  // it is switched on first. Each role name then gives a user and a session, usr-cashier and
  // KSTSESS-cashier for example, so a case can name its caller by one word.
  RequestGateTest() {
    store["enabled"] = true;
    for (const char* role : {"cashier", "accountant", "viewer", "manager"})
      store["users"].push_back({{"id", std::string("usr-") + role}, {"name", role}, {"roleId", role}});
    // Has the admin role and a session, so what refuses it is active being false and nothing else.
    store["users"].push_back({{"id", "usr-gone"}, {"roleId", "admin"}, {"active", false}});
    for (const char* who : {"cashier", "accountant", "viewer", "manager", "gone"})
      sessions.Set(std::string("KSTSESS-") + who, std::string("usr-") + who);
  }
  GateDecision Decide(const std::string& method, const std::string& path, const std::string& who,
                      const std::string& body = "") {
    return DecideGate(method, path, who.empty() ? "" : "_kst_tok=KSTSESS-" + who, body, store, sessions);
  }
  Json store = DefaultRbacStore();
  TSessionList sessions;
};

TEST_F(RequestGateTest, DecidesEachRequestByTheRulesInOrder) {
  // The three 403 refusals differ only in their error text, so keeping them apart shows which rule
  // refused.
  enum Outcome { kAllow, kSignIn, kExport, kReadOnly, kRestricted };
  struct Case {
    const char* method;
    const char* path;
    const char* who;  // "" no session
    Outcome outcome;
  };
  // Being open belongs to single paths and not to a whole branch: rbac/save needs no session,
  // rbac/configs does. GET on business-profile is open to a viewer while POST is refused to a
  // manager, but preset is refused to the manager even for GET. Methods are compared without
  // regard to case, so "delete" and "options" act like the capitals.
  const Case cases[] = {
      // Outside "/api/", always-open paths and OPTIONS.
      {"POST", "/", "", kAllow},
      {"POST", "/api/state", "", kAllow},
      {"POST", "/api/kestro/rbac/save", "", kAllow},
      {"POST", "/api/kestro/rbac/login", "viewer", kAllow},
      {"options", "/api/receipt", "", kAllow},
      {"DELETE", "/api/kestro/rbac/configs", "", kSignIn},
      // No session: reading is open except backups and the sync export.
      {"GET", "/api/kestro/customers", "", kAllow},
      {"POST", "/api/kestro/customers", "", kSignIn},
      {"GET", "/api/kestro/backup/status", "", kSignIn},
      {"GET", "/api/kestro/sync/export", "", kSignIn},
      {"GET", "/api/kestro/customers", "gone", kAllow},
      {"POST", "/api/receipt", "gone", kSignIn},  // a suspended user's session is no session
      // Delete and settings need their flags.
      {"DELETE", "/api/kestro/customers", "cashier", kRestricted},
      {"delete", "/api/kestro/customers", "manager", kRestricted},
      {"POST", "/api/settings", "accountant", kRestricted},
      {"GET", "/api/preset", "manager", kRestricted},
      {"POST", "/api/kestro/business-profile", "manager", kRestricted},
      // A restore from the cloud vault replaces the ledger, and a cloud copy deleted is a backup lost.
      {"POST", "/api/kestro/backup/cloud/restore", "cashier", kRestricted},
      {"POST", "/api/kestro/backup/cloud/delete", "manager", kRestricted},
      {"POST", "/api/kestro/backup/cloud/status", "viewer", kAllow},
      {"POST", "/api/kestro/backup/cloud/status", "", kSignIn},
      {"GET", "/api/kestro/business-profile", "viewer", kAllow},
      // Export.
      {"GET", "/api/kestro/backup/download", "cashier", kExport},
      {"GET", "/api/kestro/backup/download", "accountant", kAllow},
      {"POST", "/api/export-reports", "viewer", kExport},
      // Writes.
      {"POST", "/api/kestro/customers", "cashier", kAllow},
      {"PUT", "/api/unit", "manager", kAllow},
      {"POST", "/api/receipt-preview", "accountant", kAllow},
      {"POST", "/api/kestro/hardware/scan", "viewer", kAllow},
      {"POST", "/api/kestro/notify", "viewer", kAllow},
      // Sending messages, printing and sending the SMS outbox create records elsewhere: a write right is needed.
      {"POST", "/api/kestro/messaging/send", "cashier", kAllow},
      {"POST", "/api/kestro/messaging/send", "accountant", kReadOnly},
      {"POST", "/api/kestro/sms/send", "viewer", kReadOnly},
      {"POST", "/api/kestro/hardware/print", "cashier", kAllow},
      {"POST", "/api/kestro/hardware/cash-drawer", "viewer", kReadOnly},
      {"POST", "/api/send-outbox", "accountant", kReadOnly},
      {"GET", "/api/kestro/hardware/scan", "viewer", kAllow},
      {"POST", "/api/receipt", "accountant", kReadOnly},
      {"POST", "/api/Receipt-Preview", "accountant", kReadOnly},  // the look-only test is case-sensitive
      {"PATCH", "/api/unit", "viewer", kAllow},
      {"GET", "/api/kestro/info/extra", "viewer", kAllow},
      // Taking a payment and recording it need the right to create, like any receipt; watching it is reading.
      {"POST", "/api/kestro/customer-paystack/charge", "cashier", kAllow},
      {"POST", "/api/kestro/customer-paypal/create", "accountant", kReadOnly},
      {"POST", "/api/kestro/customer-payment/receipt", "cashier", kAllow},
      {"POST", "/api/kestro/customer-payment/receipt", "accountant", kReadOnly},
      {"POST", "/api/kestro/customer-payment/receipt", "", kSignIn},
      {"GET", "/api/kestro/customer-paystack/verify", "viewer", kAllow},
      {"GET", "/api/kestro/customer-paypal/verify", "", kAllow},
  };
  for (const Case& c : cases) {
    GateDecision decision = Decide(c.method, c.path, c.who);
    std::string label = std::string(c.method) + " " + c.path + " as " + c.who;
    if (c.outcome == kAllow) {
      EXPECT_FALSE(decision.refused) << label << ": " << decision.body;
      continue;
    }
    // ASSERT leaves the test, because a decision that was not refused need not hold JSON to parse.
    ASSERT_TRUE(decision.refused) << label;
    Json reply = Json::parse(decision.body);
    // 401 with rbacRequired means no valid session, 403 with rbacDenied a known user who lacks the
    // right.
    switch (c.outcome) {
      case kSignIn:
        EXPECT_EQ(decision.status, 401) << label;
        EXPECT_EQ(decision.body, Json({{"ok", false}, {"rbacRequired", true}, {"error", access_msg::kSignInRequired}})
                                     .dump()) << label;
        break;
      case kExport:
      case kReadOnly:
      case kRestricted: {
        const char* error = c.outcome == kExport     ? access_msg::kExportDenied
                            : c.outcome == kReadOnly ? access_msg::kReadOnly
                                                     : access_msg::kRestricted;
        EXPECT_EQ(decision.status, 403) << label;
        EXPECT_EQ(decision.body, Json({{"ok", false}, {"rbacDenied", true}, {"error", error}}).dump()) << label;
        break;
      }
      default:
        break;
    }
  }
}

TEST_F(RequestGateTest, AllowsEverythingWhileAccessControlIsOff) {
  store["enabled"] = "true";  // only the boolean switches it on
  EXPECT_FALSE(Decide("DELETE", "/api/kestro/customers", "").refused);
  EXPECT_FALSE(Decide("GET", "/api/kestro/backup/download", "viewer").refused);
}

TEST_F(RequestGateTest, ReadsTheTokenFromTheQueryFirstThenTheBody) {
  // The parameter name is matched without regard to case, the first match wins and the value is
  // trimmed.
  EXPECT_EQ(GateToken("a=1&_KST_TOK= KSTSESS-x &_kst_tok=second", R"({"_kstToken":"body"})"), "KSTSESS-x");
  // An empty value counts as absent, so the body is tried next.
  EXPECT_EQ(GateToken("_kst_tok=", R"({"_kstToken":" body "})"), "body");
  // A body that is not an object, does not parse, or holds a token that is not text gives no token
  // and no exception.
  EXPECT_EQ(GateToken("", R"(["_kstToken"])"), "");
  EXPECT_EQ(GateToken("", "{broken"), "");
  EXPECT_EQ(GateToken("", R"({"_kstToken":5})"), "");

  // The cashier's token in the query beats the viewer's in the body.
  EXPECT_FALSE(DecideGate("POST", "/api/receipt", "_kst_tok=KSTSESS-cashier", R"({"_kstToken":"KSTSESS-viewer"})",
                          store, sessions)
                   .refused);
  // The same body with no query is refused, so the request above was let through by the cashier's
  // token.
  EXPECT_TRUE(DecideGate("POST", "/api/receipt", "", R"({"_kstToken":"KSTSESS-viewer"})", store, sessions).refused);
  // Tokens are looked up without regard to case: "kstsess-cashier" reaches the session stored as
  // KSTSESS-cashier.
  EXPECT_FALSE(DecideGate("POST", "/api/receipt", "", R"({"_kstToken":"kstsess-cashier"})", store, sessions).refused);
}

TEST(NewSessionToken, IsTheFixedPrefixAnd24RandomHexDigits) {
  std::string token = NewSessionToken();
  // 8 characters of prefix and 24 digits. This has to come first: in a token of 8 characters or
  // fewer the digit search below would find nothing and pass.
  ASSERT_EQ(token.size(), 32u);
  EXPECT_TRUE(token.starts_with("KSTSESS-"));
  EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF", 8), std::string::npos);
  EXPECT_NE(NewSessionToken(), token);
}

TEST(BuildRbacConfig, ShowsTheOwnerWhileOffAndNeverAPin) {
  Json store = DefaultRbacStore();
  store["users"][0]["pinHash"] = "abc";
  store["users"].push_back({{"id", "usr-1"}, {"name", "Wanjiru"}, {"pinHash", ""}, {"pin", "1234"}});
  TSessionList sessions;
  sessions.Set("KSTSESS-1", "usr-1");

  // With access control off and no token, the owner stands as the current user.
  Json config = BuildRbacConfig(store, sessions, "");
  std::vector<std::string> keys;
  for (auto& [key, value] : config.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "enabled", "requireLoginOnStart", "autoLockMinutes", "roles",
                                            "users", "currentUser", "auditLog"}));
  EXPECT_EQ(config["currentUser"]["id"], "usr-admin");
  EXPECT_EQ(config["currentUser"]["hasPin"], true);
  EXPECT_EQ(config["users"][1], Json({{"id", "usr-1"}, {"name", "Wanjiru"}, {"hasPin", false}}));
  // Looks for the key pin by its end and closing quote; hasPin has a capital P and is not caught.
  EXPECT_EQ(config.dump().find("pin\""), std::string::npos);
  EXPECT_EQ(config.dump().find("pinHash"), std::string::npos);

  // The token is trimmed for the reply but keeps its letters as sent, although the session was
  // stored in capitals. The key list above, built without a token, has no such entry.
  Json signedIn = BuildRbacConfig(store, sessions, " kstsess-1 ");
  EXPECT_EQ(signedIn["currentUser"]["id"], "usr-1");
  EXPECT_EQ(signedIn["token"], "kstsess-1");

  store["enabled"] = true;
  // Once switched on, no token means no current user, and no longer the owner.
  EXPECT_TRUE(BuildRbacConfig(store, sessions, "").at("currentUser").is_null());
}

}  // namespace
}  // namespace kodiva
