/*
 * Answers whether one request may go on, from the request, the store and the sessions passed in,
 * and keeps no state between calls. DecideGate first lets through what needs no check, then turns
 * the request's token into a user, then picks the permission that method and path call for. A
 * default GateDecision means pass; a refusal carries 401 when no user is signed in and 403 when
 * the user lacks the right, with its JSON text ready to send.
 */
#include "suite/access/request_gate.h"

#include <array>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/access/messages.h"
#include "suite/suite_router.h"

namespace kodiva {

namespace {

// Login has to be here because it must be reachable before a session exists. Paths are matched
// whole, so "/api/state" opens nothing below it.
constexpr std::array kAlwaysOpen = {"/api/state",          "/api/kestro/info",        "/api/kestro/sync/ping",
                                    "/api/kestro/error-report", "/api/kestro/rbac/config", "/api/kestro/rbac/login",
                                    "/api/kestro/rbac/logout",  "/api/kestro/rbac/save",   "/api/kestro/rbac/audit"};

// A restore from the cloud vault replaces the ledger like a restore from a file, and deleting
// a cloud copy loses a backup: both need the same right as restoring.
constexpr std::array kSettingsPaths = {"/api/settings",           "/api/preset",
                                       "/api/kestro/integrations", "/api/kestro/backup/config",
                                       "/api/kestro/backup/restore", "/api/kestro/backup/run-now",
                                       "/api/kestro/backup/cloud/restore", "/api/kestro/backup/cloud/delete"};

constexpr std::array kExportPaths = {"/api/kestro/backup/download", "/api/export-reports", "/api/kestro/sync/export"};

// Writes that only look at something and so need no create or edit right.
constexpr std::array kLookOnlyMarkers = {"-view", "preview", "status", "scan", "check-update", "verify",
                                         "/api/kestro/open-url", "/api/kestro/notify"};

template <std::size_t N>
bool IsOneOf(std::string_view path, const std::array<const char*, N>& paths) {
  for (const char* p : paths)
    if (path == p) return true;
  return false;
}

// The marker becomes a member name by which a client can tell the two refusals apart, as in
// {"ok":false,"rbacDenied":true,"error":"..."}.
GateDecision Refuse(int status, const char* marker, const char* error) {
  RbacJson reply = {{"ok", false}, {marker, true}, {"error", error}};
  return GateDecision{true, status, reply.dump()};
}

GateDecision SignInRequired() { return Refuse(401, "rbacRequired", access_msg::kSignInRequired); }
GateDecision Denied(const char* error) { return Refuse(403, "rbacDenied", error); }

}  // namespace

bool IsAlwaysOpenPath(std::string_view path) { return IsOneOf(path, kAlwaysOpen); }

std::string GateToken(const std::string& query, const std::string& body) {
  std::string token = Trim(QueryParam(query, "_kst_tok"));
  if (!token.empty() || Trim(body).empty()) return token;
  // Exceptions are off: malformed JSON comes back as a discarded value, fails is_object() and
  // yields an empty token, as a list does.
  RbacJson parsed = RbacJson::parse(body, nullptr, false);
  return parsed.is_object() ? Trim(JsonBody(parsed).Text("_kstToken", "")) : "";
}

GateDecision DecideGate(const std::string& method, const std::string& path, const std::string& query,
                        const std::string& body, const RbacJson& store, const TSessionList& sessions) {
  if (!path.starts_with("/api/") || IsAlwaysOpenPath(path)) return {};
  std::string m = ToUpper(Trim(method));
  if (m == "OPTIONS") return {};
  if (!JsonBody(store).Flag("enabled", false)) return {};

  const RbacJson* user = SessionUser(store, sessions, GateToken(query, body));
  if (!user) {
    // Without a user a plain GET still passes, except on the backup paths and the sync export; any
    // other method is refused.
    if (m != "GET" || path.starts_with("/api/kestro/backup/") || path == "/api/kestro/sync/export")
      return SignInRequired();
    return {};
  }

  std::string flag;
  // The first matching branch decides, so a DELETE on a settings path asks for canDelete and not
  // for canManageSettings.
  if (m == "DELETE") {
    flag = "canDelete";
  } else if (IsOneOf(path, kSettingsPaths) || (m != "GET" && path == "/api/kestro/business-profile")) {
    flag = "canManageSettings";
  } else if (IsOneOf(path, kExportPaths)) {
    if (HasPermission(store, user, "canExport") || HasPermission(store, user, "canManageSettings")) return {};
    return Denied(access_msg::kExportDenied);
  } else if (m == "POST" || m == "PUT") {
    // A marker counts anywhere in the path, so a POST to a path ending in "/status" passes without
    // a flag. Settings and export paths were decided above, so a marker cannot lift their
    // requirement.
    for (const char* marker : kLookOnlyMarkers)
      if (path.find(marker) != std::string::npos) return {};
    if (HasPermission(store, user, "canCreate") || HasPermission(store, user, "canEdit")) return {};
    return Denied(access_msg::kReadOnly);
  }
  // The flag is still empty for a GET outside the listed paths, which passes here.
  if (!flag.empty() && !HasPermission(store, user, flag)) return Denied(access_msg::kRestricted);
  return {};
}

}  // namespace kodiva
