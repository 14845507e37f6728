/*
 * Offers a GET to the shell assets first, then passes what is left to the access gate and on to
 * the route table, stopping at the first that answers. True means that reply is filled; false
 * hands the request on, and comes only for paths outside "/api/kestro/" that the gate let through.
 * MakeKestroSuite gives the manager its interface folder and sync steps before it starts the sync
 * thread, since the first cycle may need them at once.
 */
#include "suite/suite_router.h"

#include "common/text.h"
#include "suite/access_gate.h"
#include "suite/backup/backup_routes.h"
#include "suite/messages.h"
#include "suite/shell_assets.h"
#include "suite/suite_reply.h"
#include "suite/support/support_requests.h"
#include "suite/updates/update_check.h"
#include "suite/sync/team_sync.h"

namespace kodiva {

namespace {

// The request's JSON object; an empty object for an empty body, broken JSON or another root.
ordered_json BodyObject(const std::string& body) {
  if (Trim(body).empty()) return ordered_json::object();
  // With exceptions off, broken JSON gives a discarded value, which is not an object.
  ordered_json parsed = ordered_json::parse(body, nullptr, false);
  return parsed.is_object() ? parsed : ordered_json::object();
}

}  // namespace

TKestroSuiteRouter::TKestroSuiteRouter(std::unique_ptr<TKestroManager> manager) : manager_(std::move(manager)) {}

TKestroSuiteRouter::~TKestroSuiteRouter() { manager_->LaunchPendingUpdate(); }

bool TKestroSuiteRouter::HandleSuiteRequest(const std::string& method, const std::string& path,
                                            const std::string& query, const std::string& body, SuiteReply& reply) {
  if (method == "GET") {
    if (auto asset = ServeShellAsset(path, manager_->UiDir())) {
      reply = std::move(*asset);
      return true;
    }
  }
  // The gate sees every request but the assets; it decides itself which paths it guards.
  if (auto refusal = GateRequest(*manager_, method, path, query, body)) {
    reply = std::move(*refusal);
    return true;
  }
  if (!path.starts_with("/api/kestro/")) return false;

  static const ordered_json kNoBody = ordered_json::object();
  std::optional<ordered_json> bodyObject;  // parsed only once a route that reads it is reached
  for (const SuiteRoute& route : SuiteRoutes()) {
    // Rows that are passed over count as reached: a POST to check-update comes after the DELETE
    // customers row, so its body is parsed here although its own row does not read it. The handler
    // still gets kNoBody.
    if (route.readsBody && !bodyObject) bodyObject = BodyObject(body);
    if (method != route.method || path != route.path) continue;
    reply = route.handle(
        SuiteCall{*manager_, method, query, route.readsBody ? *bodyObject : kNoBody, recordPayment_});
    if (reply.contentType.empty()) reply.contentType = kJsonContentType;
    return true;
  }
  // A known path asked with the wrong method ends here too, as 404.
  reply = RefusalReply(suite_msg::kActionNotAvailable, 404);
  return true;
}

std::optional<std::uint64_t> TKestroSuiteRouter::BodyLimit(const std::string& path) const {
  // The route table uses the same constant, so the path and its limit stay together.
  if (path == kRestorePath) return kBackupBodyBytes;  // an uploaded backup
  return std::nullopt;
}

void TKestroSuiteRouter::SetLedgerExclusive(LedgerExclusive exclusive) {
  manager_->SetLedgerExclusive(std::move(exclusive));
}

void PlugSyncSteps(TKestroManager& manager, TUpdateTarget target) {
  manager.SetSyncStep(SyncStep::TicketPass, RunTicketPass);
  manager.SetSyncStep(SyncStep::UpdateCheck,
                      [target = std::move(target)](TKestroManager& m) { RunUpdateCheck(m, target); });
}

std::unique_ptr<TKestroSuiteRouter> MakeKestroSuite(const std::string& appDir, const std::string& uiDir,
                                                    std::uint16_t port, TUpdateTarget updateTarget) {
  auto suite = std::make_unique<TKestroSuiteRouter>(
      std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, port));
  suite->Manager().SetUiDir(uiDir);
  PlugSyncSteps(suite->Manager(), std::move(updateTarget));
  InstallTeamSync(suite->Manager());
  suite->Manager().StartSyncThread();
  return suite;
}

}  // namespace kodiva
