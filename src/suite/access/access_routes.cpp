/*
 * Serves the gate and the access routes through an AccessHost, whose callbacks load and save the
 * store, so nothing here depends on the manager itself. A request is matched against a fixed
 * table; on a match the store is loaded under the lock, handled, saved if the handler asks, and
 * answered. Requests that match nothing return without taking the lock.
 */
#include "suite/access/access_routes.h"

#include "common/text.h"
#include "suite/access/access_handlers.h"
#include "suite/access/rbac_config.h"
#include "suite/query_param.h"

namespace kodiva {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

using Handler = AccessReply (*)(const JsonRequest&, AccessState);

struct AccessRoute {
  const char* method;
  const char* path;
  Handler handle;  // null: the configuration document
};

constexpr AccessRoute kRoutes[] = {
    {"GET", "/api/kestro/rbac/config", nullptr},
    {"POST", "/api/kestro/rbac/login", SignIn},
    {"POST", "/api/kestro/rbac/logout", SignOut},
    {"POST", "/api/kestro/rbac/save", SaveAccessControl},
    {"POST", "/api/kestro/rbac/audit", RecordAuditEvent},
};

SuiteReply Reply(int status, const RbacJson& body) { return SuiteReply{kJson, body.dump(), status}; }

}  // namespace

GateDecision GateRequest(AccessHost& host, const std::string& method, const std::string& path,
                         const std::string& query, const std::string& body) {
  // Paths outside the API and always-open paths leave with a default decision, before the lock is
  // taken or the store loaded.
  if (!path.starts_with("/api/") || IsAlwaysOpenPath(path)) return {};
  std::lock_guard lock(host.lock);
  return DecideGate(method, path, query, body, host.loadRbac(), host.sessions);
}

std::optional<SuiteReply> RouteAccessRequest(AccessHost& host, const std::string& method, const std::string& path,
                                             const std::string& query, const RbacJson& bodyObject) {
  for (const AccessRoute& route : kRoutes) {
    // Method and path must both match exactly: a GET on the login path finds no route and yields
    // nothing, not an error reply.
    if (method != route.method || path != route.path) continue;
    std::lock_guard lock(host.lock);
    RbacJson store = host.loadRbac();
    // The configuration only reads the store, so this branch returns before the save step.
    if (!route.handle) {
      std::string token = Trim(QueryParam(query, "_kst_tok"));
      if (token.empty()) token = Trim(QueryParam(query, "token"));
      return Reply(200, BuildRbacConfig(store, host.sessions, token));
    }
    AccessReply reply = route.handle(JsonRequest(bodyObject), AccessState{store, host.sessions, host.pinAttempts,
                                                                          host.appSlug});
    if (reply.saveStore) host.saveRbac(store);
    return Reply(reply.status, reply.body);
  }
  return std::nullopt;
}

}  // namespace kodiva
