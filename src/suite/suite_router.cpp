#include "suite/suite_router.h"

#include "common/text.h"
#include "suite/access_gate.h"
#include "suite/messages.h"
#include "suite/shell_assets.h"
#include "suite/suite_reply.h"
#include "suite/sync/team_sync.h"

namespace kodiva {

namespace {

// The request's JSON object; an empty object for an empty body, broken JSON or another root.
ordered_json BodyObject(const std::string& body) {
  if (Trim(body).empty()) return ordered_json::object();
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
    if (route.readsBody && !bodyObject) bodyObject = BodyObject(body);
    if (method != route.method || path != route.path) continue;
    reply = route.handle(SuiteCall{*manager_, method, query, route.readsBody ? *bodyObject : kNoBody});
    if (reply.contentType.empty()) reply.contentType = kJsonContentType;
    return true;
  }
  reply = RefusalReply(suite_msg::kActionNotAvailable, 404);
  return true;
}

std::unique_ptr<TKestroSuiteRouter> MakeKestroSuite(const std::string& appDir, const std::string& uiDir,
                                                    std::uint16_t port) {
  auto suite = std::make_unique<TKestroSuiteRouter>(
      std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, port));
  suite->Manager().SetUiDir(uiDir);
  InstallTeamSync(suite->Manager());
  suite->Manager().StartSyncThread();
  return suite;
}

std::string QueryParam(const std::string& query, const std::string& name) {
  std::string wanted = ToLower(name);
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(start, end - start);
    std::size_t equals = piece.find('=');
    if (ToLower(piece.substr(0, equals)) == wanted)
      return equals == std::string::npos ? std::string() : piece.substr(equals + 1);
    start = end + 1;
  }
  return {};
}

}  // namespace kodiva
