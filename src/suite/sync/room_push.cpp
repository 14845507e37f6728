/*
 * Builds the JSON document for the team room and posts it. BuildPushBody works on its arguments
 * alone, while PushToRoom takes the address from the manager and returns the raw HTTP result,
 * leaving its caller to judge status and body.
 */
#include "suite/sync/room_push.h"

#include "api/json_reply.h"
#include "suite/kestro_manager.h"
#include "suite/suite_server.h"

namespace kodiva {

ordered_json BuildPushBody(const std::string& roomCode, const std::string& passkey, const std::string& machineId,
                           bool consumeQueue, const std::string& stateText, const ordered_json& actionResults) {
  // Parsing with exceptions off yields a discarded value for bad JSON, which selects the plain
  // text below.
  ordered_json state = ordered_json::parse(stateText, nullptr, false);
  ordered_json body = {{"room_code", roomCode},
                       {"passkey", passkey},
                       {"machine_id", machineId},
                       {"consume_queue", consumeQueue},
                       {"state", state.is_discarded() ? ordered_json(stateText) : std::move(state)}};
  if (actionResults.is_array() && !actionResults.empty()) body["action_results"] = actionResults;
  return body;
}

HttpResult PushToRoom(const TKestroManager& manager, const ordered_json& body) {
  const std::string url = TKestroManager::ApiBaseUrl() + suite_server::TeamSyncPushPath(manager.AppSlug());
  return HttpRequest("POST", url, DumpJson(body), "application/json", "application/json");
}

}  // namespace kodiva
