/*
 * Checks the rules for roles, users, PINs and the audit log on plain JSON values, without a
 * server. The lookup and permission tests start from the default store, a single document holding
 * roles, users and auditLog, and replace or extend parts of it with odd entries. A user leads by
 * its roleId to a role, whose actions answer a permission question unless the user's own settings
 * take over. Malformed data is answered with nothing found or not allowed instead of a failure.
 */
#include "suite/access/rbac_store.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "suite/suite_text.h"

namespace kodiva {
namespace {

using Json = RbacJson;

TEST(DefaultRbacStore, HoldsFivePresetsAndTheOwnerInTheTabledOrder) {
  // createdAt is taken from the clock; holding it still keeps the expected text built further down
  // on the same second.
  ScopedClock clock(1765879200);
  Json store = DefaultRbacStore();

  std::vector<std::string> keys;
  for (auto& [key, value] : store.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "requireLoginOnStart", "autoLockMinutes", "roles", "users",
                                            "auditLog"}));
  EXPECT_EQ(store["enabled"], false);
  EXPECT_EQ(store["autoLockMinutes"], 0);
  EXPECT_EQ(store["auditLog"], Json::array());

  struct Expected {
    const char* id;
    bool fullAccess;
    Json views;
    Json tabs;
    std::string flags;  // canCreate .. canManageUsers as y/n
  };
  const Expected expected[] = {
      {"admin", true, {"*"}, {"*"}, "yyyyyyyy"},
      {"manager", false, {"*"}, {"customers", "hardware", "backups", "updates", "support", "about"}, "yynyyynn"},
      {"cashier", false, {"__preset_frontdesk__"}, {"customers", "hardware"}, "ynnnynnn"},
      {"accountant", false, {"__preset_finance__"}, {"customers", "backups", "about"}, "nnnyyynn"},
      {"viewer", false, {"0"}, Json::array(), "nnnnynnn"},
  };
  ASSERT_EQ(store["roles"].size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const Json& role = store["roles"][i];
    SCOPED_TRACE(expected[i].id);
    std::vector<std::string> roleKeys;
    for (auto& [key, value] : role.items()) roleKeys.push_back(key);
    EXPECT_EQ(roleKeys, (std::vector<std::string>{"id", "name", "description", "isSystem", "fullAccess",
                                                  "allowedViews", "allowedSuiteTabs", "actions"}));
    EXPECT_EQ(role["id"], expected[i].id);
    EXPECT_EQ(role["isSystem"], true);
    EXPECT_EQ(role["fullAccess"], expected[i].fullAccess);
    EXPECT_EQ(role["allowedViews"], expected[i].views);
    EXPECT_EQ(role["allowedSuiteTabs"], expected[i].tabs);
    // Letters are gathered in the stored order, so "ynnnynnn" for the cashier is a yes for the
    // first and fifth flag only. The check of flagNames below ties each position to a name.
    std::string flags;
    std::vector<std::string> flagNames;
    for (auto& [key, value] : role["actions"].items()) {
      flagNames.push_back(key);
      flags += value.get<bool>() ? 'y' : 'n';
    }
    EXPECT_EQ(flags, expected[i].flags);
    EXPECT_EQ(flagNames, std::vector<std::string>(std::begin(kPermissionFlags), std::end(kPermissionFlags)));
  }
  EXPECT_EQ(store["roles"][1]["name"], "Branch / Shift Manager");
  EXPECT_EQ(store["roles"][4]["description"],
            "Inspect assigned screens only. All create, edit, delete, refund & settings actions are blocked.");

  ASSERT_EQ(store["users"].size(), 1u);
  const Json& owner = store["users"][0];
  EXPECT_EQ(owner.dump(),
            Json({{"id", "usr-admin"},
                  {"name", "Admin / Owner"},
                  {"username", "admin"},
                  {"roleId", "admin"},
                  {"pinHash", ""},
                  {"active", true},
                  {"useCustomPermissions", false},
                  {"allowedViews", {"*"}},
                  {"allowedSuiteTabs", {"*"}},
                  {"actions", store["roles"][0]["actions"]},
                  {"createdAt", NowLocalText("%Y-%m-%d %H:%M:%S")}})
                .dump());
}

TEST(PinHash, TrimsThePinAndBindsItToTheAppAndTheUser) {
  std::string hash = PinHash("kodiva", "usr-1", "1234");
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The label is 12 characters ending in "|", followed by slug | id | PIN.
  EXPECT_EQ(hash, Sha256HexOfText("KodivaPin01|kodiva|usr-1|1234"));

  // The user id is trimmed like the PIN, so " usr-1 " gives the base hash, while another slug or
  // id changes it even for the same PIN.
  struct Case {
    const char* slug;
    const char* userId;
    const char* pin;
    bool sameAsBase;
  };
  const Case cases[] = {
      {"kodiva", "usr-1", " 1234", true},     {"kodiva", "usr-1", "1234\t ", true},
      {"kodiva", " usr-1 ", "1234", true},    {"kodiva", "usr-2", "1234", false},
      {"other", "usr-1", "1234", false},      {"kodiva", "usr-1", "12345", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PinHash(c.slug, c.userId, c.pin) == hash, c.sameAsBase) << c.slug << "/" << c.userId << "/" << c.pin;

  // A PIN with nothing left after trimming has no hash at all, so it cannot be mistaken for a PIN
  // that was set.
  for (const char* empty : {"", "   ", "\t\r\n"}) EXPECT_EQ(PinHash("kodiva", "usr-1", empty), "") << '"' << empty << '"';
}

// One pass over the users, each tried by id and then by user name before the next is looked at.
// Two passes, ids first, would return the user whose id is "wanjiru" for that key.
TEST(FindUser, MatchesIdThenUserNameWithoutRegardToCase) {
  Json store = DefaultRbacStore();
  store["users"] = Json::array({"not an object",
                                {{"id", "usr-1"}, {"username", "Wanjiru"}},
                                {{"id", 7}, {"username", "usr-3"}},
                                {{"id", "wanjiru"}, {"username", "someone"}},
                                {{"id", "usr-admin"}, {"username", "admin"}}});
  struct Case {
    const char* key;
    Json expectedId;  // null: no user
  };
  // Letter case is ignored but blanks are not trimmed, so " admin" finds nobody although "ADMIN"
  // finds the owner.
  const Case cases[] = {
      {"ADMIN", "usr-admin"}, {"USR-ADMIN", "usr-admin"},
      {"wanjiru", "usr-1"},  // usr-1's user name comes before the later user's id
      {"usr-3", 7},          // an id that is not text is skipped, the user name still matches
      {" admin", nullptr},    {"", nullptr}, {"   ", nullptr}, {"nobody", nullptr},
  };
  for (const Case& c : cases) {
    const Json* user = FindUser(store, c.key);
    EXPECT_EQ(user ? (*user)["id"] : Json(nullptr), c.expectedId) << '"' << c.key << '"';
  }
  EXPECT_EQ(FindUser(Json(nullptr), "admin"), nullptr);
  EXPECT_EQ(FindUser(Json{{"users", "x"}}, "admin"), nullptr);
}

TEST(FindRole, ComparesTheIdOnly) {
  Json store = DefaultRbacStore();
  ASSERT_NE(FindRole(store, "Cashier"), nullptr);
  EXPECT_EQ((*FindRole(store, "CASHIER"))["name"], "Cashier / Front Desk");
  EXPECT_EQ(FindRole(store, "Cashier / Front Desk"), nullptr);
  EXPECT_EQ(FindRole(store, ""), nullptr);
}

TEST(HasPermission, FollowsTheSevenRulesInOrder) {
  Json store = DefaultRbacStore();
  // With canDelete false, a yes for this role can only come from fullAccess.
  store["roles"].push_back({{"id", "open"}, {"fullAccess", true}, {"actions", {{"canDelete", false}}}});
  store["roles"].push_back({{"id", "noactions"}, {"fullAccess", "yes"}});
  store["roles"].push_back({{"id", "textflags"}, {"actions", {{"canDelete", "true"}, {"canEdit", true}}}});

  struct Case {
    const char* label;
    Json user;
    const char* flag;
    bool expected;
  };
  Json denyAll = Json::object();
  // An inactive user is refused before the role counts. Then a full-access role says yes, next
  // come the user's own actions if the switch is on and they are an object, and last the role's
  // actions. The cashier role grants canCreate, yet own actions holding just canDelete refuse it:
  // they replace the role's set and are not merged with it.
  const Case cases[] = {
      {"suspended owner", {{"roleId", "admin"}, {"active", false}}, "canPrint", false},
      {"active of another type counts as true", {{"roleId", "admin"}, {"active", "no"}}, "canDelete", true},
      {"full-access role beats own actions",
       {{"roleId", "open"}, {"useCustomPermissions", true}, {"actions", denyAll}}, "canDelete", true},
      {"ADMIN role id without such a role", {{"roleId", "ADMIN"}}, "canManageUsers", true},
      {"custom actions replace the role's",
       {{"roleId", "cashier"}, {"useCustomPermissions", true}, {"actions", {{"canDelete", true}}}}, "canDelete", true},
      {"custom actions: a missing flag is false",
       {{"roleId", "cashier"}, {"useCustomPermissions", true}, {"actions", {{"canDelete", true}}}}, "canCreate", false},
      {"custom without actions object falls back to the role",
       {{"roleId", "cashier"}, {"useCustomPermissions", true}, {"actions", "all"}}, "canCreate", true},
      {"own actions ignored without the switch", {{"roleId", "viewer"}, {"actions", {{"canEdit", true}}}},
       "canEdit", false},
      {"role flag true", {{"roleId", "accountant"}}, "canExport", true},
      {"role flag false", {{"roleId", "accountant"}}, "canEdit", false},
      {"a flag that is not a boolean is false", {{"roleId", "textflags"}}, "canDelete", false},
      {"fullAccess of another type is false", {{"roleId", "noactions"}}, "canPrint", false},
      {"unknown role", {{"roleId", "ghost"}}, "canPrint", false},
      {"no role id", Json::object(), "canPrint", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasPermission(store, &c.user, c.flag), c.expected) << c.label;

  Json owner = store["users"][0];
  // No user and no store both mean no, the latter even for an active owner.
  EXPECT_FALSE(HasPermission(store, nullptr, "canPrint"));
  EXPECT_FALSE(HasPermission(Json(nullptr), &owner, "canPrint"));
}

TEST(AppendAudit, KeepsTheNewest100NewestFirst) {
  ScopedClock clock(1765879200);
  // A log that is not an array is replaced by a fresh one on the first append.
  Json store = {{"auditLog", "broken"}};
  // Events 1 to 100 come from a name with blanks round it, and event 101 from a blank one, which
  // is logged as System.
  for (int i = 1; i <= 101; ++i) AppendAudit(store, i == 101 ? "  " : " Wanjiru ", "event " + std::to_string(i));
  ASSERT_EQ(store["auditLog"].size(), 100u);
  EXPECT_EQ(store["auditLog"][0].dump(),
            Json({{"ts", NowLocalText("%Y-%m-%d %H:%M:%S")}, {"actor", "System"}, {"event", "event 101"}}).dump());
  EXPECT_EQ(store["auditLog"][1]["actor"], "Wanjiru");
  EXPECT_EQ(store["auditLog"][1]["event"], "event 100");
  // After 101 appends index i holds event 101 - i, so index 99 is event 2 and event 1 has dropped
  // out.
  EXPECT_EQ(store["auditLog"][99]["event"], "event 2");

  // A store that is null stays null; indexing it for writing would have turned it into an object.
  Json missing = nullptr;
  AppendAudit(missing, "a", "b");
  EXPECT_TRUE(missing.is_null());
}

TEST(PublicUser, DropsPinsAndTellsWhetherOneIsSet) {
  // hasPin is judged by the trimmed pinHash, so " abc " counts and two blanks do not. Neither
  // pinHash nor pin is passed on.
  Json user = {{"id", "u"}, {"pinHash", " abc "}, {"pin", "1234"}};
  EXPECT_EQ(PublicUser(user), Json({{"id", "u"}, {"hasPin", true}}));
  EXPECT_EQ(PublicUser(Json{{"id", "u"}, {"pinHash", "  "}}), Json({{"id", "u"}, {"hasPin", false}}));
}

}  // namespace
}  // namespace kodiva
