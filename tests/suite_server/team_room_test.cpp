// Team rooms on the suite server: the slow password hash, the room store, and a desktop
// syncing with a real kestro-suite-server while a team member queues from the room's API.

#include <gtest/gtest.h>

#include <set>

#include "suite/access/access_control.h"
#include "suite/access/messages.h"
#include "suite/access/rbac_store.h"
#include "suite/suite_ledger_fixture.h"
#include "suite/suite_server.h"
#include "suite_server/messages.h"
#include "suite_server/password_hash.h"
#include "suite_server/suite_store.h"
#include "support/scoped_env.h"
#include "support/suite_server_process.h"

namespace kodiva::testing {
namespace {

using suite_host::HashPassword;
using suite_host::PasswordMatches;
using suite_host::TRoomPush;
using suite_host::TSuiteStore;

// The tests climb from the stored form of a password, through the room store called directly, to a
// desktop and a server talking over HTTP. A room comes into being with the desktop's first push,
// so each test pushes or syncs before anything is queued. An action then goes from waiting to
// delivered when a consuming push hands it out, and to applied or refused once the desktop reports
// its result. The end-to-end tests follow that path into the ledger's own tables.
TEST(PasswordHashTest, OnlyTheRightPasswordMatchesAndEachHashHasItsOwnSalt) {
  const std::string stored = HashPassword("mango-42", 1000);
  EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$1000$"));
  EXPECT_EQ(stored.find("mango"), std::string::npos);
  EXPECT_TRUE(PasswordMatches("mango-42", stored));
  for (const char* wrong : {"mango-43", "", "MANGO-42", "mango-42 "}) EXPECT_FALSE(PasswordMatches(wrong, stored));
  // The same password and count give a different text, because each call draws a new salt.
  EXPECT_NE(HashPassword("mango-42", 1000), stored);
  // Damaged values must give false and not throw: plain text, nothing, a hash two characters
  // short, zero rounds, a count too big for 32 bits and another algorithm. For the last, the first
  // "$" is at index 13, so searching from 14 finds the one after the count, and salt and hash stay
  // as they were.
  for (const std::string& broken : {std::string("mango-42"), std::string(""), stored.substr(0, stored.size() - 2),
                                    "pbkdf2-sha256$0$00$" + std::string(64, '0'),
                                    "pbkdf2-sha256$99999999999$00$" + std::string(64, '0'),
                                    "md5$1000" + stored.substr(stored.find("$", 14))})
    EXPECT_FALSE(PasswordMatches("mango-42", broken)) << broken;
}

class RoomStoreTest : public ::testing::Test {
 protected:
  // Gives the waiting actions, or nothing when the password is wrong. Only consume set to true
  // marks them as handed out, and results carries what became of earlier ones.
  std::optional<Json> Push(bool consume, const std::string& passkey = "pass-1", Json results = Json::array()) {
    return store.PushToRoom(TRoomPush{"kodiva", "ROOM-1", passkey, "KSM-1", R"({"units":[]})", consume, results});
  }
  // A refused action comes back as null, so a test that compares its status fails.
  Json Queue(const std::string& path) {
    return store.QueueRoomAction("kodiva", "ROOM-1", "pass-1", {{"method", "POST"}, {"path", path}, {"body", Json::object()}})
        .value_or(Json());
  }
  TempDir dir;
  TSuiteStore store{dir / "suite-data"};
};

TEST_F(RoomStoreTest, TheFirstPushCreatesTheRoomAndOnlyItsPasswordOpensItAgain) {
  EXPECT_FALSE(store.OpenRoom("kodiva", "ROOM-1", "pass-1"));  // no room yet
  // An empty list differs from no value: the push was accepted and nothing is waiting.
  EXPECT_EQ(Push(true), Json::array());
  EXPECT_FALSE(Push(true, "pass-2"));
  EXPECT_FALSE(store.OpenRoom("kodiva", "ROOM-1", "pass-2"));
  // The app is part of what identifies a room, so the right code and password under another app
  // open nothing.
  EXPECT_FALSE(store.OpenRoom("other-app", "ROOM-1", "pass-1"));
  std::optional<Json> room = store.OpenRoom("kodiva", "ROOM-1", "pass-1");
  ASSERT_TRUE(room);
  // The state was pushed as text and comes back as parsed JSON.
  EXPECT_EQ((*room)["state"], Json({{"units", Json::array()}}));
  EXPECT_FALSE(store.QueueRoomAction("kodiva", "ROOM-1", "pass-2", {{"path", "/api/receipt"}}));
}

TEST_F(RoomStoreTest, QueuedActionsWaitAreHandedOutAndConsumedThenShowWhatTheDesktopReported) {
  // Creates the room, without which nothing could be queued.
  Push(true);
  Json first = Queue("/api/receipt");
  Json second = Queue("/api/bill-unit");
  Json third = Queue("/api/zidi-expense");
  EXPECT_EQ(first["status"], "waiting");

  std::optional<Json> peek = Push(false);
  ASSERT_EQ(peek->size(), 3u);  // a push that does not consume leaves them waiting
  std::optional<Json> handed = Push(true);
  ASSERT_EQ(handed->size(), 3u);
  EXPECT_EQ((*handed)[0], Json({{"id", first["id"]}, {"method", "POST"}, {"path", "/api/receipt"},
                                {"body", Json::object()}}));
  // Each action is handed out once, so a second sync cannot apply the same payment again.
  EXPECT_EQ(Push(true)->size(), 0u);

  // Reports results without taking new actions. The entry whose id is not a number has to be
  // skipped without spoiling the other two.
  Push(false, "pass-1",
       Json::array({{{"id", first["id"]}, {"ok", true}, {"status", 200}},
                    {{"id", second["id"]}, {"ok", false}, {"status", 403}, {"error", "Not allowed."}},
                    {{"id", "not-a-number"}, {"ok", true}}}));
  Json actions = (*store.OpenRoom("kodiva", "ROOM-1", "pass-1"))["actions"];
  std::vector<std::string> statuses;
  for (const Json& a : actions) statuses.push_back(a["status"]);
  // The third action was handed out but no result names it, so it stays at delivered.
  EXPECT_EQ(statuses, (std::vector<std::string>{"applied", "refused", "delivered"}));
  EXPECT_EQ(actions[1]["error"], "Not allowed.");
  EXPECT_EQ(third["id"], actions[2]["id"]);
}

// A desktop against the real suite server, and a team member using the room's API.
class TeamRoomEndToEndTest : public SuiteLedgerFixture {
 protected:
  TeamRoomEndToEndTest()
      : serverData(dir / "suite-data"),
        server(serverData),
        env(suite_server::kApiBaseVariable, server.BaseUrl()) {}

  HttpResult Member(const std::string& route, const Json& body) {
    // The qualified name is needed because a plain Post inside the fixture means the desktop's
    // own, not the suite server's.
    return ::kodiva::testing::Post(server.Port(), "/api/suite/kodiva/rooms/FIELD-7/" + route, body.dump());
  }
  // Adds the unit through the desktop's API and reads its id from the database, since queued
  // actions refer to units by id.
  std::int64_t AddUnit(const std::string& code) {
    EXPECT_EQ(Post("/api/unit", {{"unitCode", code}, {"monthlyRent", 10000}, {"tenantName", "Tenant"},
                                 {"tenantPhone", "0712345678"}, {"openingMeter", 50}})
                  .json["ok"],
              true);
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", code}}).Int("id");
  }
  Json RoomActions() { return Json::parse(Member("open", {{"passkey", "field-pass"}}).body)["actions"]; }

  // Built in this order: the server needs its folder, and the variable needs the server's address.
  std::string serverData;
  SuiteServerProcess server;
  ScopedEnv env;
};

TEST_F(TeamRoomEndToEndTest, APaymentAndAMeterReadingQueuedInTheRoomReachTheLedgerAtTheNextSync) {
  const std::int64_t unit = AddUnit("F7");
  // The code is sent in small letters while the member uses FIELD-7, so the two have to lead to
  // the same room.
  Reply first = Post("/api/kestro/sync/cloud-now", {{"syncRoomCode", "field-7"}, {"syncPasskey", "field-pass"}});
  ASSERT_EQ(first.status, 200) << first.raw;

  Json room = Json::parse(Member("open", {{"passkey", "field-pass"}}).body);
  EXPECT_EQ(room["state"]["units"][0]["unitCode"], "F7");
  EXPECT_EQ(Member("open", {{"passkey", "wrong-pass"}}).status, 403);
  EXPECT_EQ(::kodiva::testing::Post(server.Port(), "/api/suite/kodiva/rooms/NO-ROOM/open",
                                    Json{{"passkey", "field-pass"}}.dump())
                .body,
            Member("open", {{"passkey", "wrong-pass"}}).body);  // a wrong password says nothing more

  HttpResult pay = Member("queue", {{"passkey", "field-pass"},
                                    {"action", {{"path", "/api/receipt"}, {"label", "Payment F7"},
                                                {"body", {{"unitID", unit}, {"paymentMode", "Cash"}, {"rentKES", 4000}}}}}});
  ASSERT_EQ(pay.status, 200) << pay.body;
  // The unit opened at 50, so a reading of 58 can be billed as 8 used.
  ASSERT_EQ(Member("queue", {{"passkey", "field-pass"},
                             {"action", {{"path", "/api/bill-unit"},
                                         {"body", {{"unitID", unit}, {"billingMonth", "2026-12"}, {"currentReading", 58}}}}}})
                .status,
            200);
  // Paths a team member may not use are refused when queued, so this one never waits for the
  // desktop and the sync below applies two actions, not three.
  EXPECT_EQ(Member("queue", {{"passkey", "field-pass"}, {"action", {{"path", "/api/kestro/integrations"}}}}).status, 422);
  for (const Json& action : RoomActions()) EXPECT_EQ(action["status"], "waiting");

  Reply second = Post("/api/kestro/sync/cloud-now", Json::object());  // the stored room
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_EQ(second.json["appliedMobileActions"], 2);
  EXPECT_EQ(Count("rent_receipts"), 1);
  EXPECT_EQ(Count("monthly_bills"), 1);
  Json actions = RoomActions();
  ASSERT_EQ(actions.size(), 2u);
  // No further sync has run, so the one that applied the actions also reported their results.
  for (const Json& action : actions) EXPECT_EQ(action["status"], "applied") << action;
  // The receipt is already in the room's state, so that state was pushed after the queued payment
  // was applied.
  EXPECT_EQ(Json::parse(Member("open", {{"passkey", "field-pass"}}).body)["state"]["receipts"].size(), 1u);

  // The room's password is kept only as its slow hash.
  EXPECT_EQ(Post("/api/kestro/sync/cloud-now", {{"syncRoomCode", "FIELD-7"}, {"syncPasskey", "guess"}}).status, 403);
}

TEST_F(TeamRoomEndToEndTest, WithTheViewerRoleAQueuedPaymentIsRefusedAndTheRoomSaysWhy) {
  const std::int64_t unit = AddUnit("G8");
  RbacJson store = DefaultRbacStore();
  // Roles are switched on only after the unit was added, because AddUnit sends no token.
  store["enabled"] = true;
  SaveRbac(*manager, store);
  // A failed login gives an empty token, and the status check on the next request then stops the
  // test.
  const std::string owner = Post("/api/kestro/rbac/login", {{"userId", "admin"}}).json.value("token", "");
  // Stores the room and the role that queued actions run under. The owner's token starts the sync,
  // but the payment is judged as a viewer's.
  ASSERT_EQ(Post(WithToken("/api/kestro/integrations", owner), {{"syncRoomCode", "FIELD-7"},
                                                                 {"syncPasskey", "field-pass"},
                                                                 {"syncReplayRoleId", "viewer"}})
                .status,
            200);
  // This first sync creates the room, so that the member can queue into it.
  ASSERT_EQ(Post(WithToken("/api/kestro/sync/cloud-now", owner), Json::object()).status, 200);
  ASSERT_EQ(Member("queue", {{"passkey", "field-pass"},
                             {"action", {{"path", "/api/receipt"},
                                         {"body", {{"unitID", unit}, {"paymentMode", "Cash"}, {"rentKES", 500}}}}}})
                .status,
            200);
  Reply sync = Post(WithToken("/api/kestro/sync/cloud-now", owner), Json::object());
  // A refused action does not fail the sync: the reason is in that action's result, and the room
  // later shows the same text.
  ASSERT_EQ(sync.status, 200) << sync.raw;
  EXPECT_EQ(sync.json["actionResults"][0]["error"], access_msg::kReadOnly);
  EXPECT_EQ(Count("rent_receipts"), 0);
  Json actions = RoomActions();
  EXPECT_EQ(actions[0]["status"], "refused");
  EXPECT_EQ(actions[0]["error"], access_msg::kReadOnly);
}

}  // namespace
}  // namespace kodiva::testing
