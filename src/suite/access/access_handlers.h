#pragma once
// Sign-in, sign-out, user administration and the interface's audit events, over a store
// the caller has loaded under the suite lock. Each handler says whether the store must
// be saved; nothing here touches a file.

#include <string>

#include "common/json_read.h"
#include "suite/access/pin_attempt_limiter.h"
#include "suite/access/rbac_store.h"
#include "suite/access/sessions.h"

namespace kodiva {

// What the handlers share while the suite lock is held.
struct AccessState {
  RbacJson& store;
  TSessionList& sessions;
  TPinAttemptLimiter& pinAttempts;
  const std::string& appSlug;
};

struct AccessReply {
  int status = 200;
  RbacJson body;
  bool saveStore = false;
};

AccessReply SignIn(const JsonBody& body, AccessState state);
AccessReply SignOut(const JsonBody& body, AccessState state);
// Replaces state.store with the new store when the save is accepted.
AccessReply SaveAccessControl(const JsonBody& body, AccessState state);
AccessReply RecordAuditEvent(const JsonBody& body, AccessState state);

}  // namespace kodiva
