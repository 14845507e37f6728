#pragma once
// One action a team member queued in the room, read the way it is replayed against the
// local API. Pure.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

struct QueuedAction {
  std::string method;  // upper case; POST when missing
  std::string path;    // trimmed, under "/api/" but never under "/api/kestro/"
  std::string body;    // an object's JSON text, a text as it is, "{}" when missing
  ordered_json id;     // the room's id for the action, when it gave one (a text or a number)
};

// The action to replay, or nothing when it must be skipped: not an object, a path outside
// "/api/", any suite path (an action may neither start a sync nor change suite settings),
// or a method that is not a plain word.
std::optional<QueuedAction> ReadQueuedAction(const ordered_json& element);

// The path with the session token as its first query parameter, ahead of any the action
// brought, so the gate reads ours whatever the path carries.
std::string PathWithToken(const std::string& path, const std::string& token);

}  // namespace kodiva
