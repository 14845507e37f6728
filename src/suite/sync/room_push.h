#pragma once
// The push to the team room on the suite server: its body and the call.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/http_client.h"

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

class TKestroManager;

// {"room_code", "passkey", "machine_id", "consume_queue", "state"} in that order; the state
// as a JSON value, or as the text itself when it is not JSON. The outcomes of the actions
// just replayed follow as "action_results" when there are any, so the room can tell its
// members which ones were refused.
ordered_json BuildPushBody(const std::string& roomCode, const std::string& passkey, const std::string& machineId,
                           bool consumeQueue, const std::string& stateText,
                           const ordered_json& actionResults = ordered_json::array());

HttpResult PushToRoom(const TKestroManager& manager, const ordered_json& body);

}  // namespace kodiva
