/*
 * Calls the access-control handlers directly, without HTTP, and checks the reply, the JSON store
 * and the session list after each step. The handlers work on the fixture's own members, so what
 * one call changes is there for the next call in the same test. Tests that need access control on
 * begin with SwitchOn, which goes through the save handler, so the accounts get their PIN hashes
 * as in a real save. Time is a plain number that tests add to, and the reply's saveStore flag is
 * checked instead of a file.
 */
#include "suite/access/access_handlers.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/text.h"
#include "suite/access/messages.h"

namespace kodiva {
namespace {

using Json = RbacJson;

// A store and the in-memory state beside it, as the suite lock would guard them.
class AccessHandlersTest : public ::testing::Test {
 protected:
  AccessState State() { return AccessState{store, sessions, limiter, slug}; }
  // The handlers share one signature, so a plain function pointer is enough to pass each of them
  // through here. The state is built anew for each call but refers to the same members.
  AccessReply Call(AccessReply (*handler)(const JsonBody&, AccessState), const Json& body) {
    return handler(JsonBody(body), State());
  }
  // Switches access control on with an owner PIN and a cashier "Achieng" with PIN 2468.
  void SwitchOn() {
    // Starting from the default owner keeps the id usr-admin. The plain PIN is only a field of the
    // request; the store ends up with a hash in its place.
    Json owner = store["users"][0];
    owner["pin"] = "1234";
    Json cashier = {{"id", "usr-c"}, {"name", "Achieng"}, {"username", "achieng"}, {"roleId", "cashier"},
                    {"pin", "2468"}};
    AccessReply reply = Call(SaveAccessControl, {{"enabled", true}, {"users", {owner, cashier}}});
    // ASSERT leaves only this helper, not the test that called it, so a failed switch-on is
    // followed by further failures there.
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  std::vector<std::string> AuditEvents() {
    std::vector<std::string> events;
    for (const Json& entry : store["auditLog"]) events.push_back(entry["actor"].get<std::string>() + ": " +
                                                                 entry["event"].get<std::string>());
    return events;
  }

  std::string slug = "kodiva";
  Json store = DefaultRbacStore();
  TSessionList sessions;
  std::int64_t nowMs = 5'000'000;
  // The function reads nowMs each time it is called, so adding 30'000 to it moves the limiter's
  // clock by 30 seconds.
  TPinAttemptLimiter limiter{[this] { return nowMs; }};
};

TEST_F(AccessHandlersTest, SignInChecksTheAccountThenThePin) {
  SwitchOn();
  // Put straight into the store, past the save handler, so this account has no PIN hash.
  store["users"].push_back({{"id", "usr-s"}, {"name", "Suspended"}, {"roleId", "cashier"}, {"active", false}});
  // Drops the entry that SwitchOn left, so that the whole log can be compared below.
  store["auditLog"] = Json::array();

  EXPECT_EQ(Call(SignIn, {{"username", "nobody"}}).status, 404);
  // The suspension is checked before the PIN; otherwise this account, which has none, would be
  // signed in.
  AccessReply suspended = Call(SignIn, {{"userId", "usr-s"}, {"pin", ""}});
  EXPECT_EQ(suspended.status, 403);
  EXPECT_EQ(suspended.body["error"], access_msg::kSuspended);
  AccessReply wrong = Call(SignIn, {{"username", "ACHIENG"}, {"pin", "1111"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, Json({{"ok", false}, {"error", access_msg::kIncorrectPin}}));

  // An empty userId falls back to the user name, and blanks around the name and the PIN are
  // ignored, as is the name's letter case.
  AccessReply ok = Call(SignIn, {{"userId", ""}, {"username", " ACHIENG "}, {"pin", " 2468 "}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  std::string token = ok.body["token"];
  EXPECT_TRUE(std::regex_match(token, std::regex("KSTSESS-[0-9A-F]{24}")));
  EXPECT_EQ(sessions.Find(token).value_or(""), "usr-c");
  EXPECT_EQ(ok.body["user"]["hasPin"], true);
  EXPECT_EQ(ok.body["config"]["currentUser"]["id"], "usr-c");
  EXPECT_EQ(ok.body["config"]["token"], token);
  EXPECT_EQ(ok.body.dump().find("pinHash"), std::string::npos);
  // Newest first. The unknown user and the suspended account left no entry; only the wrong PIN and
  // the sign-in did.
  EXPECT_EQ(AuditEvents(), (std::vector<std::string>{"Achieng: Signed in (cashier)",
                                                     "Achieng: Failed PIN sign-in attempt blocked"}));

  EXPECT_EQ(Call(SignOut, {{"token", " " + ToLower(token) + " "}}).body, Json({{"ok", true}}));
  EXPECT_EQ(sessions.Find(token).value_or(""), "");
  EXPECT_EQ(AuditEvents().front(), "Achieng: Signed out / locked workstation");
  // Signing out a second time is still answered with ok, but nothing changed, so the store need
  // not be saved.
  AccessReply unknown = Call(SignOut, {{"token", token}});
  EXPECT_EQ(unknown.body, Json({{"ok", true}}));
  EXPECT_FALSE(unknown.saveStore);
}

TEST_F(AccessHandlersTest, AnAccountWithoutAPinSignsInWhateverPinIsSent) {
  // The default owner has no PIN yet, so the one sent is not compared with anything.
  AccessReply reply = Call(SignIn, {{"username", "admin"}, {"pin", "9999"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(AuditEvents(), std::vector<std::string>{"Admin / Owner: Signed in (admin)"});
}

TEST_F(AccessHandlersTest, FiveWrongPinsLockTheAccountUntilTheWaitIsOver) {
  SwitchOn();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call(SignIn, {{"username", "achieng"}, {"pin", "0000"}}).status, 401);
  // The PIN is right, so the 429 comes from the lock, which is checked before the PIN.
  AccessReply locked = Call(SignIn, {{"username", "achieng"}, {"pin", "2468"}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body["error"], "Too many incorrect PINs. Please wait 30 seconds before trying again.");
  EXPECT_EQ(Call(SignIn, {{"username", "admin"}, {"pin", "1234"}}).status, 200);  // other accounts are not held up

  nowMs += 30'000;
  EXPECT_EQ(Call(SignIn, {{"username", "achieng"}, {"pin", "2468"}}).status, 200);
  // Six refused attempts are all in the log.
  int failures = 0;
  // The comparison adds 1 for each matching entry and 0 for the others.
  for (const std::string& event : AuditEvents()) failures += event == "Achieng: Failed PIN sign-in attempt blocked";
  EXPECT_EQ(failures, 6);

  // The count started again after the right PIN.
  for (int i = 0; i < 4; ++i) Call(SignIn, {{"username", "achieng"}, {"pin", "0000"}});
  // Without the reset, the four new failures would come on top of the five earlier ones and lock
  // the account again. Counted from zero they stay below five, so the right PIN is accepted.
  EXPECT_EQ(Call(SignIn, {{"username", "achieng"}, {"pin", "2468"}}).status, 200);
}

TEST_F(AccessHandlersTest, TheAdminPinCheckIsLimitedToo) {
  SwitchOn();
  // There is no token, so the admin PIN is the only thing that could allow this save. A wrong one
  // gives 403 here, where a sign-in gives 401.
  Json attempt = {{"adminPin", "0000"}, {"autoLockMinutes", 5}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call(SaveAccessControl, attempt).status, 403);
  attempt["adminPin"] = "1234";
  EXPECT_EQ(Call(SaveAccessControl, attempt).status, 429);
  nowMs += 30'000;
  EXPECT_EQ(Call(SaveAccessControl, attempt).status, 200);
  EXPECT_EQ(store["autoLockMinutes"], 5);
}

TEST_F(AccessHandlersTest, FirstSwitchOnNeedsAnOwnerPinAndLeavesTheOwnerSignedIn) {
  Json owner = store["users"][0];
  AccessReply noPin = Call(SaveAccessControl, {{"enabled", true}, {"users", {owner}}});
  EXPECT_EQ(noPin.status, 422);
  EXPECT_EQ(noPin.body["error"], access_msg::kOwnerPinFirst);
  EXPECT_FALSE(noPin.saveStore);
  // The refused save must leave the switch as it was, not only answer with an error.
  EXPECT_EQ(store["enabled"], false);

  // The blanks must be gone before hashing, as the stored hash is compared with that of "1234".
  // Both pin and hasPin belong to the request and must not reach the store.
  owner["pin"] = " 1234 ";
  owner["hasPin"] = false;
  AccessReply on = Call(SaveAccessControl, {{"enabled", true}, {"users", {owner}}});
  ASSERT_EQ(on.status, 200) << on.body;
  EXPECT_TRUE(on.saveStore);
  EXPECT_EQ(on.body["enabled"], true);
  EXPECT_EQ(on.body["currentUser"]["id"], "usr-admin");
  EXPECT_EQ(sessions.Find(on.body["token"].get<std::string>()).value_or(""), "usr-admin");
  EXPECT_EQ(store["users"][0]["pinHash"], PinHash(slug, "usr-admin", "1234"));
  EXPECT_FALSE(store["users"][0].contains("pin"));
  EXPECT_FALSE(store["users"][0].contains("hasPin"));
  EXPECT_EQ(on.body.dump().find("1234"), std::string::npos);
  // Nobody was signed in: the entry names "Admin".
  EXPECT_EQ(AuditEvents(), std::vector<std::string>{"Admin: Updated staff users, roles & screen permissions"});
}

TEST_F(AccessHandlersTest, SaveNeedsUserRightsOrAnAdminPinOnceOn) {
  SwitchOn();
  // The manager and the session are set up by hand, so the log gets no sign-in entry.
  store["users"].push_back({{"id", "usr-m"}, {"name", "Otieno"}, {"roleId", "manager"}});
  std::string managerToken = "KSTSESS-MANAGER";
  sessions.Set(managerToken, "usr-m");
  Json before = store;

  AccessReply denied = Call(SaveAccessControl, {{"token", managerToken}, {"autoLockMinutes", 3}});
  EXPECT_EQ(denied.status, 403);
  EXPECT_EQ(denied.body, Json({{"ok", false}, {"rbacDenied", true}, {"error", access_msg::kAdminRequired}}));
  // Comparing the whole store shows that a refused save changes nothing, the audit log included.
  EXPECT_EQ(store, before);

  AccessReply withPin =
      Call(SaveAccessControl, {{"token", managerToken}, {"adminPin", "1234"}, {"auditNote", " Lock sooner "}});
  ASSERT_EQ(withPin.status, 200);
  // The entry names the owner whose PIN allowed the save, not the manager whose token came with
  // it. The trimmed note takes the place of the standard text.
  EXPECT_EQ(AuditEvents().front(), "Admin / Owner: Lock sooner");
  EXPECT_EQ(withPin.body["token"], managerToken);  // a request with a token opens no new session
}

TEST_F(AccessHandlersTest, SaveKeepsAtLeastOneActiveOwner) {
  Json owner = store["users"][0];
  owner["active"] = false;
  // Access control is still off here, so the rule does not depend on it. The owner is lost in
  // three ways: only another role is sent, the owner is suspended beside an entry that is no
  // object, or the list is empty.
  const Json requests[] = {
      {{"users", {{{"id", "usr-c"}, {"roleId", "cashier"}}}}},
      {{"users", {owner, "not a user"}}},
      {{"users", Json::array()}},
  };
  for (const Json& request : requests) {
    AccessReply reply = Call(SaveAccessControl, request);
    EXPECT_EQ(reply.status, 422) << request;
    EXPECT_EQ(reply.body["error"], access_msg::kOwnerMustRemain);
  }
  EXPECT_EQ(store["users"].size(), 1u);
}

TEST_F(AccessHandlersTest, SavedUsersGetIdsAndKeepTheirPins) {
  SwitchOn();
  Json users = store["users"];
  for (Json& u : users) u["hasPin"] = true;   // as the configuration document shows them
  users[1]["pin"] = "";                       // the cashier's PIN stays
  users.push_back({{"name", "New"}, {"roleId", "viewer"}, {"pin", "5555"}});
  // An id of blanks counts as no id, so this user gets a new one too.
  users.push_back({{"id", "  "}, {"name", "Blank id"}, {"roleId", "viewer"}});
  std::string cashierHash = store["users"][1]["pinHash"];

  AccessReply reply = Call(SaveAccessControl, {{"adminPin", "1234"}, {"users", users}, {"roles", "not an array"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  ASSERT_EQ(store["users"].size(), 4u);
  EXPECT_EQ(store["users"][1]["pinHash"], cashierHash);
  std::string newId = store["users"][2]["id"];
  // The id ends with the user's position in the list, 2 for the third and 3 for the fourth, so
  // users added in one save differ even if the middle number is the same.
  EXPECT_TRUE(std::regex_match(newId, std::regex("usr-[0-9]+-2"))) << newId;
  EXPECT_TRUE(std::regex_match(store["users"][3]["id"].get<std::string>(), std::regex("usr-[0-9]+-3")));
  // The hash includes the user's id, so a new user must get the id before the PIN is hashed.
  EXPECT_EQ(store["users"][2]["pinHash"], PinHash(slug, newId, "5555"));
  EXPECT_EQ(store["roles"], DefaultRbacStore()["roles"]);  // roles not sent as an array stay
  for (const Json& u : reply.body["users"]) {
    EXPECT_FALSE(u.contains("pinHash"));
    EXPECT_FALSE(u.contains("pin"));
  }
  // Worked out from the stored account: this user was saved without a PIN.
  EXPECT_EQ(reply.body["users"][3]["hasPin"], false);
}

TEST_F(AccessHandlersTest, AuditEventsComeFromTheInterface) {
  // An event of blanks only is dropped: no entry, nothing to save.
  EXPECT_FALSE(Call(RecordAuditEvent, {{"event", "  "}, {"actor", "x"}}).saveStore);
  EXPECT_TRUE(store["auditLog"].empty());

  sessions.Set("KSTSESS-OWNER", "usr-admin");
  // Without a token or an actor the entry is put down to "System". A token, in either letter case,
  // gives the account's name, and an actor that is sent wins over the token's account, as "Front
  // desk" does below.
  Call(RecordAuditEvent, {{"event", "Printed receipt"}});
  Call(RecordAuditEvent, {{"event", "Exported register"}, {"token", "kstsess-owner"}});
  Call(RecordAuditEvent, {{"event", "Locked"}, {"token", "KSTSESS-OWNER"}, {"actor", " Front desk "}});
  EXPECT_EQ(AuditEvents(), (std::vector<std::string>{"Front desk: Locked", "Admin / Owner: Exported register",
                                                     "System: Printed receipt"}));
}

}  // namespace
}  // namespace kodiva
