// Team rooms: the desktop's push, and the room as its members see it and queue into it.

#include "api/json_reply.h"
#include "common/text.h"
#include "suite_server/field_rules.h"
#include "suite_server/handlers.h"
#include "suite_server/messages.h"
#include "suite_server/room_page.h"

namespace kodiva::suite_host {

namespace {

constexpr std::size_t kPasskeyBytes = 128;
constexpr std::size_t kIdBytes = 64;
constexpr std::size_t kPathBytes = 512;
constexpr std::size_t kLabelBytes = 200;

// Hands the code back so that callers can check and use it in one expression. field is the name
// the refusal shows: "room_code" for a body member, "code" for the path segment.
std::string RoomCode(const std::string& field, const std::string& code) {
  RequireForm(field, code, IsRoomCode, msg::kRoomCodeForm);
  return code;
}

std::string Passkey(const TFieldReader& fields) {
  std::string passkey = fields.RequiredText("passkey", kPasskeyBytes);
  // Counted in bytes after trimming, so "ab" followed by blanks is too short. The upper limit was
  // applied by RequiredText.
  if (passkey.size() < 4) throw TInvalidInput(msg::FieldInvalid("passkey", msg::kPasskeyForm));
  return passkey;
}

// Page, script and style share these headers. "nosniff" holds browsers to the declared type, and
// "no-cache" lets them keep a copy but makes them ask again before using it.
void SendPageFile(std::string_view content, const char* contentType, HttpResponse& response) {
  response.status = 200;
  response.contentType = contentType;
  response.body = std::string(content);
  response.SetHeader("Content-Security-Policy", kRoomPagePolicy);
  response.SetHeader("X-Content-Type-Options", "nosniff");
  response.SetHeader("Referrer-Policy", "no-referrer");
  response.SetHeader("Cache-Control", "no-cache");
}

// Being noreturn, it tells the compiler that the code after "if (!room) RefuseRoom();" runs only
// with a value present.
[[noreturn]] void RefuseRoom() { throw TInvalidInput(msg::kRoomRefused, 403); }

// A member's action, as the desktop will replay it: a ledger path, never a suite one.
ordered_json QueuedAction(const ordered_json& posted) {
  // A missing action arrives here as null and gets the same sentence as one of the wrong type.
  if (!posted.is_object()) throw TInvalidInput(msg::FieldRequired("action"));
  TFieldReader fields(posted);
  std::string method = ToUpper(fields.Text("method", 8));
  std::string path = fields.RequiredText("path", kPathBytes);
  // The prefixes are compared exactly: "/api/entries" passes, "/api/kestro/x" and "/API/entries"
  // do not.
  if (!path.starts_with("/api/") || path.starts_with("/api/kestro/")) throw TInvalidInput(msg::kActionPathRefused);
  // The action is built anew, so only method, path, body and label reach the store; other posted
  // members are dropped.
  ordered_json action{{"method", method.empty() ? "POST" : method}, {"path", path}};
  auto body = posted.find("body");
  // A body that is missing or not an object becomes {}, so the stored action has an object there
  // in each case.
  action["body"] = body != posted.end() && body->is_object() ? *body : ordered_json::object();
  action["label"] = fields.Text("label", kLabelBytes);
  return action;
}

}  // namespace

// Checks room code and passkey by form only; whether they belong together is for the store to
// decide in PushToRoom.
void TeamRoomPush(const TServerCall& call, HttpResponse& response) {
  ordered_json body = BodyObject(call.request);
  TFieldReader fields(body);
  TRoomPush push;
  push.appSlug = AppOf(call);
  push.roomCode = RoomCode("room_code", fields.RequiredText("room_code", kIdBytes));
  push.passkey = Passkey(fields);
  push.machineId = fields.Text("machine_id", kIdBytes);
  auto consume = body.find("consume_queue");
  // Only a JSON true counts; "true" as text or 1 leaves the flag false rather than being refused.
  push.consumeQueue = consume != body.end() && consume->is_boolean() && consume->get<bool>();
  auto state = body.find("state");
  // The state is passed on as JSON text without a look at its type; a missing one becomes "null".
  push.stateJson = state != body.end() ? state->dump() : "null";
  auto results = body.find("action_results");
  if (results != body.end() && results->is_array()) push.actionResults = *results;
  // No value means refused. An empty list is still a value and goes out as an empty
  // "queued_actions".
  std::optional<ordered_json> waiting = call.store.PushToRoom(push);
  if (!waiting) RefuseRoom();
  SendOk({{"room_code", push.roomCode}, {"queued_actions", *waiting}}, response);
}

void TeamRoomOpen(const TServerCall& call, HttpResponse& response) {
  ordered_json body = BodyObject(call.request);
  const std::string app = AppOf(call);
  const std::string code = RoomCode("code", call.params.at("code"));
  std::optional<ordered_json> room = call.store.OpenRoom(app, code, Passkey(TFieldReader(body)));
  if (!room) RefuseRoom();
  // The room's own members stand beside "ok" in the reply, not under a member of their own.
  SendOk(*room, response);
}

void TeamRoomQueue(const TServerCall& call, HttpResponse& response) {
  ordered_json body = BodyObject(call.request);
  const std::string app = AppOf(call);
  const std::string code = RoomCode("code", call.params.at("code"));
  // Read before the action, so a request lacking both is told about the passkey.
  const std::string passkey = Passkey(TFieldReader(body));
  ordered_json action = QueuedAction(body.contains("action") ? body["action"] : ordered_json());
  std::optional<ordered_json> queued = call.store.QueueRoomAction(app, code, passkey, action);
  if (!queued) RefuseRoom();
  // Sends the action as the store returned it, not the one built above.
  SendOk({{"action", *queued}}, response);
}

void TeamRoomPage(const TServerCall& call, HttpResponse& response) {
  // Called only for its check; the result is dropped. The code is upper-cased first, so
  // "/rooms/ab12" works too. The store is not asked, so the page also appears for a room that does
  // not exist.
  RoomCode("code", ToUpper(call.params.at("code")));
  SendPageFile(RoomPageHtml(), "text/html; charset=utf-8", response);
}

void TeamRoomScript(const TServerCall&, HttpResponse& response) {
  SendPageFile(RoomPageScript(), "application/javascript; charset=utf-8", response);
}

void TeamRoomStyle(const TServerCall&, HttpResponse& response) {
  SendPageFile(RoomPageStyle(), "text/css; charset=utf-8", response);
}

}  // namespace kodiva::suite_host
