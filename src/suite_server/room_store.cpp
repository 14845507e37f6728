// Team rooms in the suite server's database.

#include <sqlite3.h>

#include "suite_server/field_rules.h"
#include "suite_server/messages.h"
#include "suite_server/password_hash.h"
#include "suite_server/suite_store.h"
#include "suite_server/utc_time.h"

namespace kodiva::suite_host {

namespace {

// Counts only actions no push has consumed yet, per room; consumed ones stay in the table without
// using up the allowance.
constexpr std::int64_t kMostWaitingActions = 500;

// A member's text, or empty text when it is missing or of another type.
std::string TextOf(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool FlagOf(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// How a member sees an action: waiting for the office computer until a push consumed it,
// then what the desktop said about it.
const char* ActionStatus(bool consumed, const ordered_json& result) {
  // The consumed mark outranks any result: PushToRoom can store a result for an action that is
  // still unconsumed, and it goes on showing as waiting.
  if (!consumed) return "waiting";
  if (!result.is_object()) return "delivered";
  // Tested before ok, so a result of {"ok": false, "skipped": true} reads as skipped and not as
  // refused.
  if (FlagOf(result, "skipped")) return "skipped";
  auto ok = result.find("ok");
  if (ok == result.end() || !ok->is_boolean()) return "delivered";
  return ok->get<bool>() ? "applied" : "refused";
}

}  // namespace

// Gives the room's id when the password matches. An unknown room and a wrong password both come
// back as nullopt, so a caller that must tell them apart needs a further step, as PushToRoom has.
// It locks mutex_ itself, and its callers take the lock only after it returns.
std::optional<std::int64_t> TSuiteStore::EnterRoom(const std::string& appSlug, const std::string& roomCode,
                                                   const std::string& passkey) {
  std::int64_t roomId = 0;
  std::string hash;
  {
    std::lock_guard guard(mutex_);
    sql::Statement room(db_, "SELECT id, passkey_hash FROM sync_rooms WHERE app_slug = :app AND room_code = :code");
    room.BindAll({{"app", appSlug}, {"code", roomCode}});
    if (!room.Step()) return std::nullopt;
    roomId = room.Int("id");
    hash = room.Text("passkey_hash");
  }
  // Checked after the lock is released, so a slow hash does not hold up other users of the
  // database.
  if (!PasswordMatches(passkey, hash)) return std::nullopt;
  return roomId;
}

// Takes no lock: each caller already holds mutex_. The pending form carries only what is needed to
// replay an action; the full form adds the label, time, status and error that the room page shows.
ordered_json TSuiteStore::RoomActions(std::int64_t roomId, bool pendingOnly) {
  sql::Statement query(db_, std::string("SELECT id, action_json, queued_at, consumed_at, result_json FROM "
                                        "sync_room_actions WHERE room_id = :room") +
                                (pendingOnly ? " AND consumed_at IS NULL" : "") + " ORDER BY id");
  query.BindAll({{"room", roomId}});
  ordered_json actions = ordered_json::array();
  while (query.Step()) {
    // With exceptions turned off, bad JSON parses to a discarded value, which is not an object, so
    // one unreadable row is passed over instead of failing the whole list.
    ordered_json stored = ordered_json::parse(query.Text("action_json"), nullptr, false);
    if (!stored.is_object()) continue;
    ordered_json action{{"id", query.Int("id")},
                        {"method", TextOf(stored, "method")},
                        {"path", TextOf(stored, "path")},
                        {"body", stored.contains("body") ? stored["body"] : ordered_json::object()}};
    if (!pendingOnly) {
      ordered_json result = ordered_json::parse(query.Text("result_json"), nullptr, false);
      action["label"] = TextOf(stored, "label");
      action["queuedAt"] = query.Text("queued_at");
      action["status"] = ActionStatus(!query.IsNull("consumed_at"), result);
      action["error"] = result.is_object() ? TextOf(result, "error") : std::string();
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

// Stores the office's new state and the results of earlier actions, then hands back the actions
// still waiting. The first push to an unused code creates the room with the password it came with.
std::optional<ordered_json> TSuiteStore::PushToRoom(const TRoomPush& push) {
  std::optional<std::int64_t> roomId = EnterRoom(push.appSlug, push.roomCode, push.passkey);
  // No id means either no such room or a wrong password. The insert settles which: it adds a row
  // only if the code is free. The hash is computed before locking, and the change count and row id
  // are read under the same lock as the insert, so another thread's statement cannot alter them.
  if (!roomId) {
    std::string hash = HashPassword(push.passkey);
    std::lock_guard guard(mutex_);
    sql::Statement create(db_,
                          "INSERT INTO sync_rooms (app_slug, room_code, passkey_hash, created_at, updated_at) "
                          "VALUES (:app, :code, :hash, :at, :at) ON CONFLICT (app_slug, room_code) DO NOTHING");
    create.BindAll({{"app", push.appSlug}, {"code", push.roomCode}, {"hash", hash}, {"at", UtcNowText(kUtcTimestamp)}});
    create.Run();
    if (sqlite3_changes(db_.Handle()) == 0) return std::nullopt;  // the room exists: the password was wrong
    roomId = db_.LastInsertRowId();
  }

  std::lock_guard guard(mutex_);
  // State, results and the consumed marks succeed or fail together. Taking the write lock at the
  // start also keeps another connection from queueing an action between the list and the update
  // below.
  db_.Exec("BEGIN IMMEDIATE");
  try {
    sql::Statement state(db_,
                         "UPDATE sync_rooms SET state_json = :state, last_machine_id = :machine, updated_at = :at "
                         "WHERE id = :room");
    state.BindAll({{"state", push.stateJson}, {"machine", push.machineId}, {"at", UtcNowText(kUtcTimestamp)}, {"room", *roomId}});
    state.Run();
    if (push.actionResults.is_array()) {
      for (const ordered_json& result : push.actionResults) {
        if (!result.is_object() || !result.contains("id") || !result["id"].is_number_integer()) continue;
        // Matching room_id as well as id keeps a push from writing results onto another room's
        // actions.
        sql::Statement note(db_,
                            "UPDATE sync_room_actions SET result_json = :result WHERE id = :id AND room_id = :room");
        note.BindAll({{"result", result.dump()}, {"id", result["id"].get<std::int64_t>()}, {"room", *roomId}});
        note.Run();
      }
    }
    // Must run before the consume update: the list selects rows where consumed_at is null, and
    // afterwards it would be empty. Without consumeQueue the same actions are returned again on
    // the next push.
    ordered_json waiting = RoomActions(*roomId, true);
    if (push.consumeQueue) {
      sql::Statement consume(db_,
                             "UPDATE sync_room_actions SET consumed_at = :at WHERE room_id = :room AND "
                             "consumed_at IS NULL");
      consume.BindAll({{"at", UtcNowText(kUtcTimestamp)}, {"room", *roomId}});
      consume.Run();
    }
    db_.Exec("COMMIT");
    return waiting;
  } catch (...) {
    // A failing rollback is ignored so that the first error is the one that reaches the caller.
    db_.ExecIgnoringErrors("ROLLBACK");
    throw;
  }
}

std::optional<ordered_json> TSuiteStore::OpenRoom(const std::string& appSlug, const std::string& roomCode,
                                                  const std::string& passkey) {
  std::optional<std::int64_t> roomId = EnterRoom(appSlug, roomCode, passkey);
  if (!roomId) return std::nullopt;
  std::lock_guard guard(mutex_);
  sql::Statement room(db_, "SELECT state_json, updated_at FROM sync_rooms WHERE id = :room");
  room.BindAll({{"room", *roomId}});
  if (!room.Step()) return std::nullopt;
  ordered_json state = ordered_json::parse(room.Text("state_json"), nullptr, false);
  return ordered_json{{"roomCode", roomCode},
                      {"updatedAt", room.Text("updated_at")},
                      {"state", state.is_discarded() ? ordered_json(nullptr) : state},
                      {"actions", RoomActions(*roomId, false)}};
}

// The count and the insert share one lock, so two threads cannot both take the last place. With
// 499 waiting the action is stored as the 500th; with 500 the call throws with 429.
std::optional<ordered_json> TSuiteStore::QueueRoomAction(const std::string& appSlug, const std::string& roomCode,
                                                         const std::string& passkey, const ordered_json& action) {
  std::optional<std::int64_t> roomId = EnterRoom(appSlug, roomCode, passkey);
  if (!roomId) return std::nullopt;
  std::lock_guard guard(mutex_);
  sql::Statement waiting(db_,
                         "SELECT COUNT(*) AS n FROM sync_room_actions WHERE room_id = :room AND consumed_at IS NULL");
  waiting.BindAll({{"room", *roomId}});
  if (waiting.Step() && waiting.Int("n") >= kMostWaitingActions) throw TInvalidInput(msg::kRoomFull, 429);
  sql::Statement insert(db_,
                        "INSERT INTO sync_room_actions (room_id, action_json, queued_at) VALUES (:room, :action, :at)");
  insert.BindAll({{"room", *roomId}, {"action", action.dump()}, {"at", UtcNowText(kUtcTimestamp)}});
  insert.Run();
  const std::int64_t id = db_.LastInsertRowId();
  // Read back through the full list so the reply has the same fields as OpenRoom's actions, and
  // the page can append it to its queue unchanged.
  for (ordered_json& listed : RoomActions(*roomId, false))
    if (listed["id"] == id) return listed;
  return std::nullopt;
}

}  // namespace kodiva::suite_host
