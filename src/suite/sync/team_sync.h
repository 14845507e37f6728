#pragma once
// Team sync: the state of this property pushed to a team room on the suite server, and the
// actions the team queued there replayed against this program's own API, through the same
// routing, access gate and validation as the interface's requests.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api/routers.h"
#include "suite/suite_router.h"

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

class TKestroManager;

struct ReplayOutcome {
  int applied = 0;  // actions that reached the local server, whatever it answered
  // One entry per action object, in order: "id" when the room gave one, "method", "path",
  // and either "skipped" true or the local "status" with "ok" and the refusal's "error".
  ordered_json results = ordered_json::array();
};

// Sends each action to the local server, with token as its sign-in when not empty.
ReplayOutcome ApplyQueuedActions(const TKestroManager& manager, const ordered_json& actions,
                                 const std::string& token);

// The local state document as text; nothing when the local server did not give it.
std::optional<std::string> FetchLocalState(const TKestroManager& manager);

struct CloudSyncResult {
  int status = 200;
  ordered_json reply;
};

// One sync with the team room. Empty texts stand for the stored room code and password.
CloudSyncResult RunCloudSync(TKestroManager& manager, const std::string& roomCode, const std::string& passkey);

// The sync cycle's cloud push: the stored room, when periodic sync is on and both stored
// values are long enough.
void CloudPushStep(TKestroManager& manager);

// Plugs the cloud push into the manager's sync cycle.
void InstallTeamSync(TKestroManager& manager);

SuiteReply SyncExportRoute(const SuiteCall& call);
SuiteReply SyncImportRoute(const SuiteCall& call);
SuiteReply SyncCloudNowRoute(const SuiteCall& call);

}  // namespace kodiva
