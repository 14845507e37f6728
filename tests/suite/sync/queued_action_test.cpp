/*
 * Checks, without any server, how one queued JSON action is turned into a request or refused, and
 * how the body of a push to the team room is built. ReadQueuedAction yields method, path, body and
 * id, or nothing if the action may not be replayed. PathWithToken puts a session token into such a
 * path, and BuildPushBody carries the state and, when there are any, the results of the replay
 * back to the room.
 */
#include "suite/sync/queued_action.h"

#include <gtest/gtest.h>

#include "suite/sync/room_push.h"

namespace kodiva {
namespace {

using Json = nlohmann::ordered_json;

// A method that is missing, empty or not a string becomes POST. A body object is serialised and
// body text is sent untouched, even if it is not JSON; an array or no body gives an empty object.
TEST(QueuedActionTest, ReadsMethodPathAndBodyTheWayTheyAreReplayed) {
  struct Case {
    Json action;
    const char* method;
    const char* path;
    const char* body;
  } cases[] = {
      {{{"path", "/api/receipt"}, {"body", {{"unitID", 3}}}}, "POST", "/api/receipt", R"({"unitID":3})"},
      {{{"method", " get "}, {"path", "  /api/state "}}, "GET", "/api/state", "{}"},
      {{{"method", ""}, {"path", "/api/unit"}, {"body", "{}"}}, "POST", "/api/unit", "{}"},
      {{{"method", 12}, {"path", "/api/unit"}, {"body", "not json, sent as it is"}}, "POST", "/api/unit",
       "not json, sent as it is"},
      {{{"method", "delete"}, {"path", "/api/unit?id=4"}, {"body", Json::array({1})}}, "DELETE", "/api/unit?id=4",
       "{}"},
  };
  for (const Case& c : cases) {
    std::optional<QueuedAction> read = ReadQueuedAction(c.action);
    ASSERT_TRUE(read) << c.action;
    EXPECT_EQ(read->method, c.method) << c.action;
    EXPECT_EQ(read->path, c.path) << c.action;
    EXPECT_EQ(read->body, c.body) << c.action;
  }
}

TEST(QueuedActionTest, SkipsWhatMayNotBeReplayed) {
  // The path must begin with /api/ and stay out of /api/kestro/. The last row fails on its method:
  // the line break in it would begin a new line in the HTTP request.
  const Json skipped[] = {
      "not an object",
      {{"method", "POST"}},
      {{"path", "   "}},
      {{"path", "/exports/report.html"}},
      {{"path", "api/receipt"}},
      {{"path", "/api/kestro/sync/import"}, {"body", {{"actions", Json::array()}}}},
      {{"path", "/api/kestro/sync/cloud-now"}},
      {{"path", "/api/kestro/integrations"}, {"body", {{"syncReplayRoleId", "admin"}}}},
      {{"path", "/api/kestro/rbac/save"}},
      {{"method", "POST /api/settings HTTP/1.1\r\nX:"}, {"path", "/api/receipt"}},
  };
  for (const Json& action : skipped) EXPECT_FALSE(ReadQueuedAction(action)) << action;
}

TEST(QueuedActionTest, KeepsTheRoomsIdForTheReport) {
  EXPECT_EQ(ReadQueuedAction({{"id", "a-7"}, {"path", "/api/receipt"}})->id, "a-7");
  EXPECT_EQ(ReadQueuedAction({{"id", 7}, {"path", "/api/receipt"}})->id, 7);
  // Text and number ids keep their type; an object is dropped for null.
  EXPECT_TRUE(ReadQueuedAction({{"id", {{"x", 1}}}, {"path", "/api/receipt"}})->id.is_null());
}

TEST(QueuedActionTest, TheReplayTokenComesFirstInTheQuery) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/api/receipt", "/api/receipt?_kst_tok=TOK"},
      {"/api/receipt?", "/api/receipt?_kst_tok=TOK"},
      {"/api/report-preview?kind=roll", "/api/report-preview?_kst_tok=TOK&kind=roll"},
      // a token the action brought along comes second, and the gate reads the first
      {"/api/settings?_kst_tok=STOLEN", "/api/settings?_kst_tok=TOK&_kst_tok=STOLEN"},
  };
  // A path ending in a bare question mark gets no stray ampersand.
  for (const Case& c : cases) EXPECT_EQ(PathWithToken(c.path, "TOK"), c.expected);
}

TEST(RoomPushTest, TheBodyKeepsItsKeyOrderAndCarriesTheStateAsJsonOrAsText) {
  Json body = BuildPushBody("ROOM1", "pass", "KSM-0123456789AB", true, R"({"ok":true,"units":[]})");
  std::vector<std::string> keys;
  for (auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"room_code", "passkey", "machine_id", "consume_queue", "state"}));
  EXPECT_EQ(body["state"], Json({{"ok", true}, {"units", Json::array()}}));
  EXPECT_EQ(body["consume_queue"], true);

  // State that does not parse is passed on as a JSON string.
  EXPECT_EQ(BuildPushBody("ROOM1", "pass", "KSM-1", false, "<html>oops")["state"], "<html>oops");

  Json results = Json::array({{{"id", "a-1"}, {"ok", false}}});
  Json second = BuildPushBody("ROOM1", "pass", "KSM-1", false, "{}", results);
  // Results are added last and only when given; the five keys above show the body without them.
  EXPECT_EQ(second.back(), results);
  EXPECT_EQ(std::prev(second.end()).key(), "action_results");
}

}  // namespace
}  // namespace kodiva
