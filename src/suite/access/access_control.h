#pragma once
// Access control inside the suite: the store file, the gate in front of every "/api/"
// request and the "/api/kestro/rbac/" routes. Each takes the suite lock from loading the
// store to its last change of the store or the sessions.

#include <optional>
#include <string>

#include "api/routers.h"
#include "suite/access/rbac_store.h"
#include "suite/suite_router.h"

namespace kodiva {

class TKestroManager;

RbacJson LoadRbac(const TKestroManager& manager);
// Written atomically, readable by the owner only.
void SaveRbac(const TKestroManager& manager, const RbacJson& store);

SuiteReply RbacConfigRoute(const SuiteCall& call);
SuiteReply SignInRoute(const SuiteCall& call);
SuiteReply SignOutRoute(const SuiteCall& call);
SuiteReply SaveAccessControlRoute(const SuiteCall& call);
SuiteReply RecordAuditEventRoute(const SuiteCall& call);

}  // namespace kodiva
