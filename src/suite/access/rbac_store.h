#pragma once
// The access-control store: roles, staff users and the audit log, and the small decisions
// sign-in and user administration share. Pure: the caller loads and saves the store.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kodiva {

using RbacJson = nlohmann::ordered_json;

// The eight permission flags of a role or user, in their stored order.
inline constexpr const char* kPermissionFlags[] = {"canCreate",         "canEdit",          "canDelete",
                                                   "canExport",         "canPrint",         "canViewFinancials",
                                                   "canManageSettings", "canManageUsers"};

// Five preset roles and the owner account without a PIN, access control off.
RbacJson DefaultRbacStore();

// 64 lower-case hex digits binding the trimmed PIN to the application and the user id;
// empty for an empty PIN (an account without a PIN).
std::string PinHash(std::string_view appSlug, std::string_view userId, std::string_view pin);

// The first user whose "id", then "username", equals key; nullptr when none. The key is
// compared untrimmed. The pointer stays valid while the store is not changed.
const RbacJson* FindUser(const RbacJson& store, std::string_view key);
const RbacJson* FindRole(const RbacJson& store, std::string_view roleId);

// Puts accounts the program signs in as itself beside the stored users, for one decision.
void AddSystemAccounts(RbacJson& store, const RbacJson& accounts);

bool IsActive(const RbacJson& user);
bool HasPermission(const RbacJson& store, const RbacJson* user, const std::string& flag);

// Inserts {"ts", "actor", "event"} at the front, keeping the newest 100 entries.
void AppendAudit(RbacJson& store, std::string_view actor, std::string_view event);

// A user as replies show it: no "pinHash" nor "pin", and "hasPin".
RbacJson PublicUser(const RbacJson& user);

// A member read leniently: a value of another JSON type counts as absent.
std::string TextMember(const RbacJson& object, const std::string& key, const std::string& fallback = "");

}  // namespace kodiva
