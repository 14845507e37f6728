// Team sync over real HTTP: the desktop pushes its state to a stand-in team room, replays
// the actions the room hands back through its own server and access gate, and reports.
#include <gtest/gtest.h>

#include "suite/access/messages.h"
#include "suite/sync/messages.h"
#include "suite/sync/team_sync.h"
#include "support/free_port.h"
#include "suite/sync/team_sync_fixture.h"

namespace kodiva::testing {
namespace {

// No method is given, so the replay falls back to POST. The id carries the code, which lets a test
// find the result of one payment.
Json Payment(std::int64_t unitId, const std::string& code, double rent) {
  return {{"id", "pay-" + code},
          {"path", "/api/receipt"},
          {"body", {{"unitID", unitId}, {"paymentMode", "M-Pesa"}, {"mpesaCode", code}, {"rentKES", rent}}}};
}

Json MeterReading(std::int64_t unitId, double reading) {
  return {{"id", "meter-1"},
          {"method", "post"},
          {"path", "/api/bill-unit"},
          {"body", {{"unitID", unitId}, {"billingMonth", "2026-12"}, {"currentReading", reading}}}};
}

TEST_F(TeamSyncTest, ASyncPushesTheStateReplaysTheQueueAndPushesTheResult) {
  const std::int64_t unit = AddUnit("A1", 12000);
  room.Queue(Payment(unit, "QWE123RTY9", 5000));
  room.Queue(MeterReading(unit, 112));

  // The room code is trimmed and uppercased before it is sent and stored; the passkey must keep
  // its case.
  Reply reply = SyncNow({{"syncRoomCode", " team-room "}, {"syncPasskey", "secret-pass"}});

  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["ok"], true);
  EXPECT_EQ(reply.json["roomCode"], "TEAM-ROOM");
  EXPECT_EQ(reply.json["appliedMobileActions"], 2);
  EXPECT_EQ(reply.json["message"], "Cloud Sync completed (2 mobile action(s) merged).");
  EXPECT_EQ(reply.json["syncedAt"].get<std::string>().size(), 8u);  // hh:nn:ss
  EXPECT_EQ(Count("rent_receipts"), 1);
  EXPECT_EQ(Count("monthly_bills"), 1);
  for (const Json& result : reply.json["actionResults"]) EXPECT_EQ(result["ok"], true) << result;

  // The first push consumes the queue; the second carries the state with the receipt.
  std::vector<RecordedRequest> requests = room.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/suite/kodiva/cloud-sync/push");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
  }
  std::vector<Json> pushes = room.Pushes();
  std::vector<std::string> keys;
  for (auto& [key, value] : pushes[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"room_code", "passkey", "machine_id", "consume_queue", "state"}));
  EXPECT_EQ(pushes[0]["room_code"], "TEAM-ROOM");
  EXPECT_EQ(pushes[0]["passkey"], "secret-pass");
  EXPECT_EQ(pushes[0]["machine_id"], manager->MachineId());
  EXPECT_EQ(pushes[0]["consume_queue"], true);
  // This state was read before the replay, hence no receipt yet; the second push has it, along
  // with the results in queue order.
  EXPECT_TRUE(pushes[0]["state"]["receipts"].empty());
  EXPECT_EQ(pushes[1]["consume_queue"], false);
  EXPECT_EQ(pushes[1]["state"]["receipts"].size(), 1u);
  EXPECT_EQ(pushes[1]["action_results"][0]["id"], "pay-QWE123RTY9");
  EXPECT_EQ(pushes[1]["action_results"][1]["id"], "meter-1");

  // Room and passkey are stored for later syncs that name neither.
  Json stored = StoredIntegrations();
  EXPECT_EQ(stored["syncRoomCode"], "TEAM-ROOM");
  EXPECT_EQ(stored["syncPasskey"], "secret-pass");
  EXPECT_FALSE(stored["lastCloudSyncAt"].get<std::string>().empty());
}

TEST_F(TeamSyncTest, ALaterSyncUsesTheStoredRoomAndPushesOnceWhenNothingIsQueued) {
  SaveIntegrations({{"syncRoomCode", "office"}, {"syncPasskey", "door-key"}});
  Reply reply = SyncNow();
  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["roomCode"], "OFFICE");
  EXPECT_EQ(reply.json["appliedMobileActions"], 0);
  std::vector<Json> pushes = room.Pushes();
  // With no actions handed back there are no results to report, so the second push is left out.
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["room_code"], "OFFICE");
  EXPECT_EQ(pushes[0]["passkey"], "door-key");
}

TEST_F(TeamSyncTest, SuitePathsAndPathsOutsideTheApiAreSkippedAndNotCounted) {
  const std::int64_t unit = AddUnit("B2", 9000);
  room.Queue({{"id", "hand-made"}, {"path", "/api/kestro/integrations"}, {"body", {{"syncReplayRoleId", "admin"}}}});
  room.Queue({{"id", "loop"}, {"path", "/api/kestro/sync/import"}, {"body", {{"actions", Json::array()}}}});
  room.Queue({{"id", "page"}, {"path", "/index.html"}});
  room.Queue({{"path", "/api/zidi-expense"}, {"body", R"({"amountKES":700,"payee":"Fundi","houseCode":"B2"})"}});
  room.Queue(Payment(unit, "ZXC987VBN1", 9000));

  Reply reply = SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}});
  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["appliedMobileActions"], 2);
  const Json& results = reply.json["actionResults"];
  // Skipped actions still get an entry, so the results match the queue one to one; only the
  // expense and the payment count as applied.
  ASSERT_EQ(results.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(results[i]["skipped"], true) << results[i];
  EXPECT_EQ(results[3]["method"], "POST");  // no method: POST, with the text body as it was
  EXPECT_EQ(results[3]["ok"], true) << results[3];
  EXPECT_EQ(Count("zidi_expenses"), 1);
  // The default passed to value shows that the replay role was not written, although the sync
  // itself did store the room in this file.
  EXPECT_EQ(StoredIntegrations().value("syncReplayRoleId", "not set"), "not set");
}

TEST_F(TeamSyncTest, EachFailureHasItsStatusAndSentence) {
  EXPECT_EQ(SyncNow({{"syncRoomCode", "abc"}, {"syncPasskey", "long-enough"}}).json["error"],
            sync_msg::kRoomCredentialsNeeded);
  // Five characters as typed but three once trimmed, which is too short, as is the three-letter
  // room code above. Both are turned down before anything is sent.
  EXPECT_EQ(SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", " abc "}}).status, 422);
  EXPECT_TRUE(room.Requests().empty());

  // A reply that is not a JSON object gives 502. A refusal sent with status 200 becomes 422, while
  // the room's own 403 is passed on. The body of a refusal reaches the caller unchanged, extra
  // fields included. An ok that holds the text yes instead of true is a refusal too.
  struct Case {
    CannedReply serverReply;
    int status;
    Json body;
  } cases[] = {
      {CannedReply(200, "<html>maintenance</html>", "text/html"), 502,
       {{"ok", false}, {"error", sync_msg::kReplyUnreadable}}},
      {CannedReply(200, "[1,2]"), 502, {{"ok", false}, {"error", sync_msg::kReplyUnreadable}}},
      {CannedReply(200, R"({"ok":false,"error":"Wrong room password."})"), 422,
       {{"ok", false}, {"error", "Wrong room password."}}},
      {CannedReply(403, R"({"ok":false,"error":"Wrong room password.","room":"ROOM"})"), 403,
       {{"ok", false}, {"error", "Wrong room password."}, {"room", "ROOM"}}},
      {CannedReply(200, R"({"ok":"yes"})"), 422, {{"ok", "yes"}}},
  };
  for (const Case& c : cases) {
    room.AnswerWith(c.serverReply);
    Reply reply = SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}});
    EXPECT_EQ(reply.status, c.status) << c.serverReply.body;
    EXPECT_EQ(reply.json, c.body) << c.serverReply.body;
  }
  EXPECT_FALSE(std::filesystem::exists(appDir + "data/kestro_integrations.json"));  // nothing remembered
}

TEST_F(TeamSyncTest, ASuiteServerThatCannotBeReachedOrALocalStateThatCannotBeReadIsReported) {
  {
    ScopedEnv away(suite_server::kApiBaseVariable, "http://127.0.0.1:" + std::to_string(FreePort()));
    Reply reply = SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}});
    EXPECT_EQ(reply.status, 502);
    EXPECT_EQ(reply.json["error"], sync_msg::kCannotConnect);
  }
  // The sync reads its own state over HTTP from the served port, so a port with no listener makes
  // that read fail. As the state is read before the push, the room hears nothing.
  manager->SetServedPort(FreePort());
  Reply reply = SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}});
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.json["error"], sync_msg::kLocalStateUnreadable);
  EXPECT_TRUE(room.Requests().empty());
}

TEST_F(TeamSyncTest, WithAccessControlOnTheQueueIsReplayedWithTheRoleTheOwnerChose) {
  const std::int64_t unit = AddUnit("C3", 8000);
  const std::string owner = EnableAccessControl();
  ASSERT_FALSE(owner.empty());

  // The default replay role, the cashier, may receipt but may not change the profile.
  room.Queue(Payment(unit, "CAS111HIER", 8000));
  room.Queue({{"id", "profile"}, {"path", "/api/settings"}, {"body", {{"propertyName", "Taken Over Plaza"}}}});
  // The owner's token is for the sync request itself and lends the replayed actions no rights:
  // they go through the access gate under the replay role.
  Reply reply = SyncNow({{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}}, owner);
  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["actionResults"][0]["ok"], true) << reply.json;
  // A refused action carries its own 403 while the sync as a whole still answers 200.
  EXPECT_EQ(reply.json["actionResults"][1]["status"], 403);
  EXPECT_EQ(reply.json["actionResults"][1]["error"], access_msg::kRestricted);
  EXPECT_EQ(Count("rent_receipts"), 1);

  // As a viewer, the queued payment is refused and reported, yet counted as merged.
  SaveIntegrations({{"syncReplayRoleId", "viewer"}}, owner);
  // The first sync consumed its queue, so this payment is the only action left.
  room.Queue(Payment(unit, "VIE222WER0", 8000));
  // An empty body makes the sync use the room stored by the one before.
  reply = SyncNow({}, owner);
  ASSERT_EQ(reply.status, 200) << reply.json;
  // An action counts once the local server has answered it, even with a refusal; skipped actions
  // stay uncounted.
  EXPECT_EQ(reply.json["appliedMobileActions"], 1);
  EXPECT_EQ(reply.json["actionResults"][0]["ok"], false);
  EXPECT_EQ(reply.json["actionResults"][0]["status"], 403);
  EXPECT_EQ(reply.json["actionResults"][0]["error"], access_msg::kReadOnly);
  EXPECT_EQ(Count("rent_receipts"), 1);
  // The room is told of the refusal too, in the second push.
  EXPECT_EQ(room.Pushes().back()["action_results"][0]["error"], access_msg::kReadOnly);

  // The replay account lived only for the replay: it is in no file and cannot sign in.
  EXPECT_EQ(DataText("kestro_rbac.json").find("sys-team-sync"), std::string::npos);
  {
    // Accounts and sessions are read under the manager's lock, as the server's threads use them
    // too.
    std::lock_guard guard(manager->Lock());
    EXPECT_TRUE(manager->SystemAccounts().empty());
    // Had the replay's session outlived it, there would be two.
    EXPECT_EQ(manager->Sessions().Size(), 1u);  // the owner's own
  }
}

TEST_F(TeamSyncTest, AnImportReplaysWithTheCallersOwnRightsAndAnswersWithTheState) {
  const std::int64_t unit = AddUnit("D4", 7000);
  const std::string owner = EnableAccessControl();
  SaveIntegrations({{"syncReplayRoleId", "admin"}}, owner);  // the room's role does not apply here

  RbacJson store = LoadRbac(*manager);
  store["users"].push_back({{"id", "usr-desk"}, {"name", "Desk"}, {"username", "desk"}, {"roleId", "cashier"}});
  SaveRbac(*manager, store);
  const std::string cashier = Post("/api/kestro/rbac/login", {{"userId", "desk"}}).json.value("token", "");
  ASSERT_FALSE(cashier.empty());

  // One action the cashier may do, one refused to that role and one suite path that is skipped.
  // The first two count as applied, so the count is 2.
  Json actions = Json::array({Payment(unit, "IMP333ORT0", 7000),
                              {{"path", "/api/settings"}, {"body", {{"propertyName", "Renamed"}}}},
                              {{"path", "/api/kestro/sync/cloud-now"}}});
  Reply reply = Post("/api/kestro/sync/import?_kst_tok=" + cashier, {{"actions", actions}});
  ASSERT_EQ(reply.status, 200) << reply.json;
  EXPECT_EQ(reply.json["ok"], true);
  EXPECT_EQ(reply.json["appliedCount"], 2);
  EXPECT_EQ(reply.json["state"]["receipts"].size(), 1u);
  // This refusal shows that the cashier's rights were used and not those of the room's replay
  // role.
  EXPECT_EQ(reply.json["actionResults"][1]["error"], access_msg::kRestricted);
  EXPECT_EQ(reply.json["actionResults"][2]["skipped"], true);
  // An import stays local: the room got no request.
  EXPECT_TRUE(room.Requests().empty());

  // Actions that are not an array count as an empty list.
  EXPECT_EQ(Post("/api/kestro/sync/import?_kst_tok=" + cashier, {{"actions", "none"}}).json["appliedCount"], 0);
}

TEST_F(TeamSyncTest, TheExportHandsOutTheIdentityAndTheState) {
  AddUnit("E5", 6000);
  Reply reply = Call("GET", "/api/kestro/sync/export");
  ASSERT_EQ(reply.status, 200);
  std::vector<std::string> keys;
  for (auto& [key, value] : reply.json.items()) keys.push_back(key);
  // The order is checked too, which works because the JSON type keeps keys as they were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "appSlug", "appName", "version", "machineId", "exportedAt",
                                            "state"}));
  EXPECT_EQ(reply.json["appSlug"], "kodiva");
  EXPECT_EQ(reply.json["version"], "1.2.0");
  EXPECT_EQ(reply.json["machineId"], manager->MachineId());
  EXPECT_EQ(reply.json["state"]["units"][0]["unitCode"], "E5");
}

TEST_F(TeamSyncTest, TheSyncCyclePushesOnlyWhenPeriodicSyncIsOnAndTheRoomIsComplete) {
  // Must come before RunSyncCycle, which runs the installed steps.
  InstallTeamSync(*manager);
  // Each of the first three rows breaks one condition: the switch is off, the room code has two
  // characters, the passkey three. In the last all hold, and since nothing is queued one push is
  // enough.
  struct Case {
    Json settings;
    std::size_t pushes;
  } cases[] = {
      {{{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}, {"cloudSyncEnabled", false}}, 0},
      {{{"syncRoomCode", "RO"}, {"syncPasskey", "pass"}, {"cloudSyncEnabled", true}}, 0},
      {{{"syncRoomCode", "ROOM"}, {"syncPasskey", "pas"}, {"cloudSyncEnabled", true}}, 0},
      {{{"syncRoomCode", "ROOM"}, {"syncPasskey", "pass"}, {"cloudSyncEnabled", true}}, 1},
  };
  std::size_t before = 0;
  for (const Case& c : cases) {
    {
      // Loading, changing and saving happen under one lock, so that no other holder of it can
      // write in between. Keys the row does not name keep their stored values.
      std::lock_guard guard(manager->Lock());
      Json store = manager->LoadIntegrations();
      for (auto& [key, value] : c.settings.items()) store[key] = value;
      manager->SaveIntegrations(store);
    }
    manager->RunSyncCycle();
    // The room's request list grows over the whole test, so each row counts only what came since
    // the last.
    EXPECT_EQ(room.Requests().size() - before, c.pushes) << c.settings;
    before = room.Requests().size();
  }
}

}  // namespace
}  // namespace kodiva::testing
