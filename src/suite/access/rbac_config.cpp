/*
 * Builds the configuration from the store and the sessions without changing either, passing users
 * through PublicUser so that hashes stay out.
 */
#include "suite/access/rbac_config.h"

#include "common/json_read.h"
#include "common/text.h"

namespace kodiva {

namespace {
// A missing or wrongly typed member becomes an empty array, so the document's lists are always
// arrays.
RbacJson ArrayMember(const RbacJson& store, const char* key) {
  auto it = store.find(key);
  return it != store.end() && it->is_array() ? *it : RbacJson::array();
}
}  // namespace

RbacJson BuildRbacConfig(const RbacJson& store, const TSessionList& sessions, std::string_view token) {
  JsonBody read(store);
  RbacJson users = RbacJson::array();
  for (const RbacJson& user : ArrayMember(store, "users"))
    if (user.is_object()) users.push_back(PublicUser(user));

  bool enabled = read.Flag("enabled", false);
  const RbacJson* current = SessionUser(store, sessions, token);
  // With staff access off nobody needs to sign in, so the default owner stands in as current user.
  // With it on, a token without a user leaves currentUser null.
  if (!current && !enabled) current = FindUser(store, "usr-admin");

  RbacJson config = {{"ok", true},
                     {"enabled", enabled},
                     {"requireLoginOnStart", read.Flag("requireLoginOnStart", false)},
                     {"autoLockMinutes", read.Integer("autoLockMinutes", 0)},
                     {"roles", ArrayMember(store, "roles")},
                     {"users", users},
                     {"currentUser", current ? PublicUser(*current) : RbacJson(nullptr)},
                     {"auditLog", ArrayMember(store, "auditLog")}};
  std::string trimmed = Trim(token);
  // A blank token is left out instead of being sent as an empty string.
  if (!trimmed.empty()) config["token"] = trimmed;
  return config;
}

}  // namespace kodiva
