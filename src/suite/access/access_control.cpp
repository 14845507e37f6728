/*
 * Connects the access handlers and the request gate to the suite manager. A route call takes the
 * manager's lock, loads the store into a local copy, and passes it to a handler along with the
 * manager's sessions and PIN counters; the result becomes a JSON reply. Handler changes to the
 * store therefore last only if they are written back, whereas session and counter changes take
 * effect at once. The gate loads the store the same way but never writes it, and returns nothing
 * when the request may go on.
 */
#include "suite/access/access_control.h"

#include <mutex>

#include "common/text.h"
#include "suite/access/access_handlers.h"
#include "suite/access/rbac_config.h"
#include "suite/access/request_gate.h"
#include "suite/access_gate.h"
#include "suite/json_store.h"
#include "suite/kestro_manager.h"
#include "suite/suite_reply.h"

namespace kodiva {

namespace {

using Handler = AccessReply (*)(const JsonBody&, AccessState);

SuiteReply RunHandler(const SuiteCall& call, Handler handle) {
  TKestroManager& manager = call.manager;
  std::lock_guard lock(manager.Lock());
  RbacJson store = LoadRbac(manager);
  AccessReply reply =
      handle(JsonBody(call.body), AccessState{store, manager.Sessions(), manager.PinAttempts(), manager.AppSlug()});
  // The handler decides whether to write. The lock is still held here, so another call that takes
  // it cannot load the store between the change and its save.
  if (reply.saveStore) SaveRbac(manager, store);
  return JsonReply(reply.body, reply.status);
}

}  // namespace

RbacJson LoadRbac(const TKestroManager& manager) {
  return LoadJsonStore(manager.RbacPath(), JsonRoot::Object, DefaultRbacStore);
}

void SaveRbac(const TKestroManager& manager, const RbacJson& store) { manager.SaveDataFile(data_file::kRbac, store); }

std::optional<SuiteReply> GateRequest(TKestroManager& manager, const std::string& method, const std::string& path,
                                      const std::string& query, const std::string& body) {
  if (!path.starts_with("/api/") || IsAlwaysOpenPath(path)) return std::nullopt;
  std::lock_guard lock(manager.Lock());
  RbacJson store = LoadRbac(manager);
  // The system accounts join this local copy only. It is never saved, so the gate can recognise
  // them without their entering the store file.
  AddSystemAccounts(store, manager.SystemAccounts());
  GateDecision decision = DecideGate(method, path, query, body, store, manager.Sessions());
  if (!decision.refused) return std::nullopt;
  return JsonTextReply(decision.body, decision.status);
}

SuiteReply RbacConfigRoute(const SuiteCall& call) {
  std::string token = Trim(QueryParam(call.query, "_kst_tok"));
  if (token.empty()) token = Trim(QueryParam(call.query, "token"));
  std::lock_guard lock(call.manager.Lock());
  return JsonReply(BuildRbacConfig(LoadRbac(call.manager), call.manager.Sessions(), token));
}

SuiteReply SignInRoute(const SuiteCall& call) { return RunHandler(call, SignIn); }
SuiteReply SignOutRoute(const SuiteCall& call) { return RunHandler(call, SignOut); }
SuiteReply SaveAccessControlRoute(const SuiteCall& call) { return RunHandler(call, SaveAccessControl); }
SuiteReply RecordAuditEventRoute(const SuiteCall& call) { return RunHandler(call, RecordAuditEvent); }

}  // namespace kodiva
