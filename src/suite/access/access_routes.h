#pragma once
// Access control as the suite router sees it: the gate in front of every "/api/" request
// and the five "/api/kestro/rbac/" routes. Each takes the suite lock from loading the
// store to its last change of the store or the sessions.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "api/routers.h"
#include "suite/access/pin_attempt_limiter.h"
#include "suite/access/rbac_store.h"
#include "suite/access/request_gate.h"
#include "suite/access/session_list.h"

namespace kodiva {

// What access control needs from the suite manager.
struct AccessHost {
  std::recursive_mutex& lock;
  std::function<RbacJson()> loadRbac;
  std::function<void(const RbacJson&)> saveRbac;
  TSessionList& sessions;
  TPinAttemptLimiter& pinAttempts;
  std::string appSlug;
};

GateDecision GateRequest(AccessHost& host, const std::string& method, const std::string& path,
                         const std::string& query, const std::string& body);

// The reply of the access route matching method and path; nothing when none matches.
std::optional<SuiteReply> RouteAccessRequest(AccessHost& host, const std::string& method, const std::string& path,
                                             const std::string& query, const RbacJson& bodyObject);

}  // namespace kodiva
