/*
 * Runs the exchange with the team room for the sync cycle and the routes. RunCloudSync reads the
 * room settings, fetches the local state over HTTP, pushes it, replays the actions found in the
 * reply through ApplyQueuedActions, and pushes the state again if an action reached the local
 * server. An import replays the actions of its request body through the same function, but under
 * the caller's token instead of a TReplaySession. The manager's lock guards short reads and writes
 * of the stored settings and is released before the HTTP calls.
 */
#include "suite/sync/team_sync.h"

#include <cstdio>
#include <mutex>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/query_param.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/integrations.h"
#include "suite/kestro_manager.h"
#include "suite/sync/messages.h"
#include "suite/sync/queued_action.h"
#include "suite/sync/replay_session.h"
#include "suite/suite_reply.h"
#include "suite/suite_server.h"
#include "suite/sync/room_push.h"

namespace kodiva {

namespace {

constexpr std::size_t kShortestRoomText = 4;

std::string LocalUrl(const TKestroManager& manager, const std::string& path) {
  char address[64];
  std::snprintf(address, sizeof address, "http://127.0.0.1:%d", static_cast<int>(manager.ServedPort()));
  return address + path;
}

// Characters, not bytes: a code of four accented letters is four characters long.
std::size_t CharacterCount(const std::string& text) {
  // In UTF-8 a continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 and it is
  // not counted. "é" is C3 A9: C3 counts, A9 does not, so four of them are 8 bytes but 4
  // characters.
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

ordered_json Refusal(const char* message) { return {{"ok", false}, {"error", message}}; }

// The reply's "ok", when it is a JSON boolean.
std::optional<bool> OkMember(const ordered_json& reply) {
  auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean()) return std::nullopt;
  return ok->get<bool>();
}

// What the local server said to one replayed action, for the sync's report.
void NoteLocalReply(ordered_json& result, const HttpResult& reply) {
  result["status"] = reply.status;
  ordered_json parsed = ordered_json::parse(reply.body, nullptr, false);
  // An empty optional is not equal to false, so a body without a boolean "ok" is no refusal and
  // the status alone decides. A 200 with {"ok":false} is recorded as refused.
  const bool refusedInBody = parsed.is_object() && OkMember(parsed) == false;
  result["ok"] = reply.status >= 200 && reply.status < 300 && !refusedInBody;
  if (parsed.is_object()) {
    std::string error = JsonBody(parsed).Text("error", "");
    if (!error.empty()) result["error"] = error;
  }
}

struct RoomSettings {
  std::string roomCode;
  std::string passkey;
  std::string replayRole;
};

RoomSettings ReadRoomSettings(TKestroManager& manager, const std::string& requestedCode,
                              const std::string& requestedPasskey) {
  std::lock_guard guard(manager.Lock());
  ordered_json store = manager.LoadIntegrations();
  JsonBody stored(store);
  RoomSettings room;
  // Code and password fall back to the store independently, so a request may give just one of
  // them. Emptiness is tested before trimming: a text of spaces does not fall back, but trims to
  // nothing and fails the later length check.
  room.roomCode = ToUpper(Trim(requestedCode.empty() ? stored.Text("syncRoomCode", "") : requestedCode));
  room.passkey = Trim(requestedPasskey.empty() ? stored.Text("syncPasskey", "") : requestedPasskey);
  room.replayRole = SyncReplayRole(store);
  return room;
}

void RememberRoom(TKestroManager& manager, const std::string& roomCode, const std::string& requestedPasskey) {
  std::lock_guard guard(manager.Lock());
  // Loaded afresh, not carried over from ReadRoomSettings: the lock was free during the network
  // calls, and saving an older copy would undo settings changed meanwhile.
  ordered_json store = manager.LoadIntegrations();
  store["syncRoomCode"] = roomCode;
  // Written when the request brought one; otherwise the stored password stays untouched.
  if (!requestedPasskey.empty()) store["syncPasskey"] = requestedPasskey;
  store["lastCloudSyncAt"] = NowLocalText("%Y-%m-%d %H:%M:%S");
  manager.SaveIntegrations(store);
}

// The sign-in the caller of an import sent; its replay has that caller's rights, never more.
std::string CallerToken(const SuiteCall& call) {
  std::string token = Trim(QueryParam(call.query, "_kst_tok"));
  return token.empty() ? Trim(JsonBody(call.body).Text("_kstToken", "")) : token;
}

// The local state added to a reply as "state", when it was read and is JSON.
void AddLocalState(ordered_json& reply, const TKestroManager& manager) {
  std::optional<std::string> state = FetchLocalState(manager);
  if (!state) return;
  ordered_json parsed = ordered_json::parse(*state, nullptr, false);
  if (!parsed.is_discarded()) reply["state"] = std::move(parsed);
}

}  // namespace

// Replays the actions one after another in array order, so a later action can build on an earlier
// one. A failed or refused action does not stop the rest.
ReplayOutcome ApplyQueuedActions(const TKestroManager& manager, const ordered_json& actions,
                                 const std::string& token) {
  ReplayOutcome outcome;
  if (!actions.is_array()) return outcome;
  for (const ordered_json& element : actions) {
    // Without an object there is no id, method or path to report, so such an element leaves no
    // entry in the results.
    if (!element.is_object()) continue;
    ordered_json result = ordered_json::object();
    if (auto id = element.find("id"); id != element.end() && (id->is_string() || id->is_number_integer()))
      result["id"] = *id;
    // The raw values go in first so that a skipped action can still be recognised in the report;
    // an accepted one gets the normalised values below.
    result["method"] = JsonBody(element).Text("method", "POST");
    result["path"] = JsonBody(element).Text("path", "");
    std::optional<QueuedAction> action = ReadQueuedAction(element);
    if (!action) {
      result["skipped"] = true;
      outcome.results.push_back(std::move(result));
      continue;
    }
    result["method"] = action->method;
    result["path"] = action->path;
    const std::string path = token.empty() ? action->path : PathWithToken(action->path, token);
    HttpResult reply =
        HttpRequest(action->method, LocalUrl(manager, path), action->body, "application/json", "application/json");
    // Here ok means that a reply arrived, not that the action succeeded. An action answered with
    // 403 raises applied and gets "ok" false with its status, while one whose request failed gets
    // "ok" false and no status.
    if (reply.ok) {
      ++outcome.applied;
      NoteLocalReply(result, reply);
    } else {
      result["ok"] = false;
    }
    outcome.results.push_back(std::move(result));
  }
  return outcome;
}

// Asks the local server for the state instead of reading storage directly. A failed request, a
// status outside 200 to 299 and an empty body all give nothing; whether the text is JSON is left
// to the caller.
std::optional<std::string> FetchLocalState(const TKestroManager& manager) {
  HttpResult reply = HttpRequest("GET", LocalUrl(manager, "/api/state"), "", "", "application/json");
  if (!reply.ok || reply.status < 200 || reply.status >= 300 || reply.body.empty()) return std::nullopt;
  return reply.body;
}

// The order matters: settings are checked before anything is sent, and the room is remembered only
// after it has accepted the push, so a mistyped code does not replace the stored one.
CloudSyncResult RunCloudSync(TKestroManager& manager, const std::string& roomCode, const std::string& passkey) {
  const RoomSettings room = ReadRoomSettings(manager, roomCode, passkey);
  if (CharacterCount(room.roomCode) < kShortestRoomText || CharacterCount(room.passkey) < kShortestRoomText)
    return {422, Refusal(sync_msg::kRoomCredentialsNeeded)};
  std::optional<std::string> state = FetchLocalState(manager);
  if (!state) return {500, Refusal(sync_msg::kLocalStateUnreadable)};

  // The true is consume_queue, set on this first push, whose reply carries the queued actions.
  HttpResult pushed =
      PushToRoom(manager, BuildPushBody(room.roomCode, room.passkey, manager.MachineId(), true, *state));
  if (!pushed.ok) return {502, Refusal(sync_msg::kCannotConnect)};
  ordered_json reply = ordered_json::parse(pushed.body, nullptr, false);
  if (!reply.is_object()) return {502, Refusal(sync_msg::kReplyUnreadable)};
  // A missing or non-boolean "ok" counts as a refusal too. The room's own reply is passed on; a
  // refusal sent with status 200 becomes 422, while a 403 stays 403.
  if (OkMember(reply) != true)
    return {pushed.status < 400 ? 422 : static_cast<int>(pushed.status), reply};

  ReplayOutcome outcome;
  auto queued = reply.find("queued_actions");
  if (queued != reply.end() && queued->is_array() && !queued->empty()) {
    // Created only when there is something to replay. The session ends with this block, before the
    // second push.
    TReplaySession session(manager, room.replayRole);
    outcome = ApplyQueuedActions(manager, *queued, session.Token());
  }
  // The replay may have changed the state, so it is read again and pushed with consume_queue
  // false, together with the outcomes. The result of this push is not checked: the sync still
  // reports success if it fails.
  if (outcome.applied >= 1) {
    if (std::optional<std::string> after = FetchLocalState(manager))
      PushToRoom(manager,
                 BuildPushBody(room.roomCode, room.passkey, manager.MachineId(), false, *after, outcome.results));
  }
  RememberRoom(manager, room.roomCode, passkey);
  return {200,
          {{"ok", true},
           {"roomCode", room.roomCode},
           {"appliedMobileActions", outcome.applied},
           {"syncedAt", NowLocalText("%H:%M:%S")},
           {"message", sync_msg::SyncCompleted(outcome.applied)},
           {"actionResults", std::move(outcome.results)}}};
}

void CloudPushStep(TKestroManager& manager) {
  {
    // The inner block ends the lock before RunCloudSync, which locks the manager itself and makes
    // HTTP calls that should not run under it.
    std::lock_guard guard(manager.Lock());
    ordered_json store = manager.LoadIntegrations();
    JsonBody stored(store);
    if (!stored.Flag("cloudSyncEnabled", false) ||
        CharacterCount(Trim(stored.Text("syncRoomCode", ""))) < kShortestRoomText ||
        CharacterCount(Trim(stored.Text("syncPasskey", ""))) < kShortestRoomText)
      return;
  }
  // The result is dropped; a failed periodic push leaves no message from here.
  RunCloudSync(manager, "", "");
}

void InstallTeamSync(TKestroManager& manager) { manager.SetSyncStep(SyncStep::CloudPush, CloudPushStep); }

SuiteReply SyncExportRoute(const SuiteCall& call) {
  const TKestroManager& manager = call.manager;
  ordered_json reply = {{"ok", true},
                        {"appSlug", manager.AppSlug()},
                        {"appName", manager.AppName()},
                        {"version", suite_server::kProductVersion},
                        {"machineId", manager.MachineId()},
                        {"exportedAt", NowLocalText("%Y-%m-%d %H:%M:%S")}};
  // If the state cannot be read or parsed, the export still answers with "ok" true and simply has
  // no "state" member.
  AddLocalState(reply, manager);
  return JsonReply(reply);
}

SuiteReply SyncImportRoute(const SuiteCall& call) {
  ReplayOutcome outcome;
  auto actions = call.body.find("actions");
  if (actions != call.body.end() && actions->is_array())
    outcome = ApplyQueuedActions(call.manager, *actions, CallerToken(call));
  ordered_json reply = {{"ok", true}, {"appliedCount", outcome.applied}};
  // Read after the replay, so the returned state includes what the actions changed.
  AddLocalState(reply, call.manager);
  reply["actionResults"] = std::move(outcome.results);
  return JsonReply(reply);
}

SuiteReply SyncCloudNowRoute(const SuiteCall& call) {
  JsonBody body(call.body);
  // Missing members become empty texts, which select the stored room. The status RunCloudSync
  // chose becomes the status of this reply.
  CloudSyncResult result = RunCloudSync(call.manager, body.Text("syncRoomCode", ""), body.Text("syncPasskey", ""));
  return JsonReply(result.reply, result.status);
}

}  // namespace kodiva
