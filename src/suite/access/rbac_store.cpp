/*
 * Defines the default access store and the operations on it: finding users and roles, hashing
 * PINs, deciding permissions and writing the audit log. The store is plain JSON that may come from
 * a file, so types are checked before members are used, and a malformed part counts as absent.
 * Lookups return pointers into the store, which hold only while the list they point into stays
 * unchanged. Permission checks combine a user's own settings with the role that FindRole returns.
 */
#include "suite/access/rbac_store.h"

#include "common/clock.h"
#include "suite/suite_text.h"
#include "common/json_read.h"
#include "common/text.h"
#include "suite/access/messages.h"

namespace kodiva {

namespace {

// Never change: every stored PIN hash depends on it.
constexpr const char* kPinLabel = "KodivaPin01|";
// This catches a change of length only. A different text of twelve characters would compile, yet
// hashes made with it would match none already stored.
static_assert(std::char_traits<char>::length(kPinLabel) == 12);

constexpr std::size_t kAuditCap = 100;

struct PresetRole {
  const char* id;
  const char* name;
  const char* description;
  bool fullAccess;
  std::vector<const char*> views;
  std::vector<const char*> suiteTabs;
  // Position i belongs to kPermissionFlags[i]. Reordering either side alone would silently give
  // the preset roles other permissions.
  bool flags[8];
};

const std::vector<PresetRole>& Presets() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<PresetRole> presets = {
      {"admin", "Owner / Administrator",
       "Full unrestricted access to every screen, financial report, user management, backups & settings.", true,
       {"*"}, {"*"}, {true, true, true, true, true, true, true, true}},
      {"manager", "Branch / Shift Manager",
       "Operational oversight, daily reports, stock & staff workflows; cannot delete backups or manage admin "
       "accounts.",
       false, {"*"}, {"customers", "hardware", "backups", "updates", "support", "about"},
       {true, true, false, true, true, true, false, false}},
      {"cashier", "Cashier / Front Desk",
       "Counter operations, sales, collections, check-ins & receipts. Hides financial reports, payouts & settings.",
       false, {"__preset_frontdesk__"}, {"customers", "hardware"},
       {true, false, false, false, true, false, false, false}},
      {"accountant", "Accountant / Auditor",
       "Financial oversight, reconciliation, reports & exports. Cannot alter system settings or delete records.",
       false, {"__preset_finance__"}, {"customers", "backups", "about"},
       {false, false, false, true, true, true, false, false}},
      {"viewer", "Read-Only Viewer",
       "Inspect assigned screens only. All create, edit, delete, refund & settings actions are blocked.", false,
       {"0"}, {}, {false, false, false, false, true, false, false, false}},
  };
  return presets;
}

RbacJson Actions(const bool (&flags)[8]) {
  RbacJson actions = RbacJson::object();
  for (int i = 0; i < 8; ++i) actions[kPermissionFlags[i]] = flags[i];
  return actions;
}

RbacJson TextArray(const std::vector<const char*>& items) {
  RbacJson array = RbacJson::array();
  for (const char* item : items) array.push_back(item);
  return array;
}

// Returns the first item in list order whose id, or username where allowed, equals the key
// regardless of case. For users "admin" finds usr-admin through its username; for roles only the
// id counts. A blank key returns null at once, so an item with an empty id cannot match it.
const RbacJson* FindIn(const RbacJson& store, const char* listKey, std::string_view key, bool byUsername) {
  if (!store.is_object() || Trim(key).empty()) return nullptr;
  auto list = store.find(listKey);
  if (list == store.end() || !list->is_array()) return nullptr;
  for (const RbacJson& item : *list) {
    if (!item.is_object()) continue;
    auto matches = [&](const char* member) {
      auto it = item.find(member);
      return it != item.end() && it->is_string() && EqualsNoCase(it->get_ref<const std::string&>(), key);
    };
    if (matches("id") || (byUsername && matches("username"))) return &item;
  }
  return nullptr;
}

bool FlagOf(const RbacJson& object, const std::string& key, bool fallback) {
  return JsonBody(object).Flag(key, fallback);
}

}  // namespace

RbacJson DefaultRbacStore() {
  RbacJson roles = RbacJson::array();
  for (const PresetRole& preset : Presets()) {
    roles.push_back(RbacJson{{"id", preset.id},
                             {"name", preset.name},
                             {"description", preset.description},
                             {"isSystem", true},
                             {"fullAccess", preset.fullAccess},
                             {"allowedViews", TextArray(preset.views)},
                             {"allowedSuiteTabs", TextArray(preset.suiteTabs)},
                             {"actions", Actions(preset.flags)}});
  }
  // The default owner starts without a PIN, which goes with enabled being false below:
  // SaveAccessControl refuses to switch staff access on until an active owner has one.
  RbacJson owner = {{"id", "usr-admin"},
                    {"name", "Admin / Owner"},
                    {"username", "admin"},
                    {"roleId", "admin"},
                    {"pinHash", ""},
                    {"active", true},
                    {"useCustomPermissions", false},
                    {"allowedViews", RbacJson::array({"*"})},
                    {"allowedSuiteTabs", RbacJson::array({"*"})},
                    {"actions", Actions({true, true, true, true, true, true, true, true})},
                    {"createdAt", NowLocalText("%Y-%m-%d %H:%M:%S")}};
  return RbacJson{{"enabled", false},
                  {"requireLoginOnStart", false},
                  {"autoLockMinutes", 0},
                  {"roles", roles},
                  {"users", RbacJson::array({owner})},
                  {"auditLog", RbacJson::array()}};
}

// Hashes label, app slug, user id and PIN joined by bars: slug "shop", user "u1" and PIN " 1234 "
// end in "shop|u1|1234" after the label. The same PIN therefore hashes differently for another
// user or app, and a changed id makes the old hash useless. An empty PIN gives an empty text,
// which stands for no PIN.
std::string PinHash(std::string_view appSlug, std::string_view userId, std::string_view pin) {
  std::string trimmedPin = Trim(pin);
  if (trimmedPin.empty()) return "";
  return Sha256HexOfText(std::string(kPinLabel) + std::string(appSlug) + "|" + Trim(userId) + "|" + trimmedPin);
}

const RbacJson* FindUser(const RbacJson& store, std::string_view key) { return FindIn(store, "users", key, true); }

const RbacJson* FindRole(const RbacJson& store, std::string_view roleId) {
  return FindIn(store, "roles", roleId, false);
}

// Appends to the caller's store, so it is meant for a copy that will not be saved. The accounts go
// last, and because lookups take the first match, a stored user with the same id or username is
// found before them.
void AddSystemAccounts(RbacJson& store, const RbacJson& accounts) {
  if (!store.is_object() || !accounts.is_array() || accounts.empty()) return;
  RbacJson& users = store["users"];
  if (!users.is_array()) users = RbacJson::array();
  for (const RbacJson& account : accounts) users.push_back(account);
}

// A user without an "active" member counts as active; only an explicit false suspends the account.
bool IsActive(const RbacJson& user) { return FlagOf(user, "active", true); }

// The order of checks matters: an inactive user is refused first, then full access is granted,
// then the user's own actions apply, then the role's. Whatever is left undecided is denied.
bool HasPermission(const RbacJson& store, const RbacJson* user, const std::string& flag) {
  if (!store.is_object() || !user || !user->is_object() || !IsActive(*user)) return false;
  std::string roleId = TextMember(*user, "roleId");
  const RbacJson* role = FindRole(store, roleId);
  if (role && FlagOf(*role, "fullAccess", false)) return true;
  // This holds even when the roles list has no "admin" entry, so an edited list cannot take away
  // the owner's permissions.
  if (EqualsNoCase(roleId, "admin")) return true;
  // Custom actions replace the role's instead of adding to them: a flag missing here is denied
  // even if the role grants it. Without an actions object the role still decides.
  auto ownActions = user->find("actions");
  if (FlagOf(*user, "useCustomPermissions", false) && ownActions != user->end() && ownActions->is_object())
    return FlagOf(*ownActions, flag, false);
  if (role) {
    auto roleActions = role->find("actions");
    if (roleActions != role->end() && roleActions->is_object()) return FlagOf(*roleActions, flag, false);
  }
  return false;
}

void AppendAudit(RbacJson& store, std::string_view actor, std::string_view event) {
  if (!store.is_object()) return;
  // Indexing creates a missing log as null, which the next check turns into an array.
  RbacJson& log = store["auditLog"];
  if (!log.is_array()) log = RbacJson::array();
  std::string who = Trim(actor);
  // New entries go to the front, so the cap removes the oldest from the end: a log of 100 grows to
  // 101 and loses its last.
  log.insert(log.begin(), RbacJson{{"ts", NowLocalText("%Y-%m-%d %H:%M:%S")},
                                   {"actor", who.empty() ? access_msg::kSystemActor : who},
                                   {"event", std::string(event)}});
  while (log.size() > kAuditCap) log.erase(log.size() - 1);
}

RbacJson PublicUser(const RbacJson& user) {
  RbacJson copy = user;
  // Worked out from the hash before that is erased, and it overwrites any hasPin already present
  // in the user.
  bool hasPin = !Trim(TextMember(user, "pinHash")).empty();
  copy.erase("pinHash");
  copy.erase("pin");
  copy["hasPin"] = hasPin;
  return copy;
}

std::string TextMember(const RbacJson& object, const std::string& key, const std::string& fallback) {
  return JsonBody(object).Text(key, fallback);
}

}  // namespace kodiva
