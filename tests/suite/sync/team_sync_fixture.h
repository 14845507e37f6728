#pragma once
// Team sync over real HTTP: the suite and the ledger on a free loopback port, and a
// stand-in team room on another one that hands out the actions a test queued and records
// every push.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "suite/access/access_control.h"
#include "suite/access/rbac_store.h"
#include "suite/suite_ledger_fixture.h"
#include "suite/suite_server.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"

namespace kodiva::testing {

// The team room as the suite server keeps it: queued actions handed out with each push and
// dropped when the push consumes them.
class FakeTeamRoom {
 public:
  FakeTeamRoom() : server_([this](const RecordedRequest& request) { return Answer(request); }) {}

  std::string BaseUrl() const { return server_.BaseUrl(); }
  void Queue(Json action) {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(action));
  }
  // Every push from now on gets this reply instead.
  void AnswerWith(CannedReply reply) {
    std::lock_guard guard(mutex_);
    canned_ = std::move(reply);
  }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  std::vector<Json> Pushes() const {
    std::vector<Json> bodies;
    for (const RecordedRequest& request : server_.Requests()) bodies.push_back(Json::parse(request.body, nullptr, false));
    return bodies;
  }

 private:
  CannedReply Answer(const RecordedRequest& request) {
    std::lock_guard guard(mutex_);
    if (canned_) return *canned_;
    if (request.target != suite_server::TeamSyncPushPath(suite_msg::kAppSlug)) return {404, R"({"ok":false})"};
    Json body = Json::parse(request.body, nullptr, false);
    Json reply = {{"ok", true}, {"queued_actions", queue_}};
    if (body.is_object() && body.value("consume_queue", false)) queue_ = Json::array();
    return {200, reply.dump()};
  }

  mutable std::mutex mutex_;
  Json queue_ = Json::array();
  std::optional<CannedReply> canned_;
  LoopbackHttpServer server_;  // last: answers only once the rest exists
};

class TeamSyncTest : public SuiteLedgerFixture {
 protected:
  TeamSyncTest() : env(suite_server::kApiBaseVariable, room.BaseUrl()) {}

  Reply SyncNow(const Json& body = Json::object(), const std::string& token = "") {
    const std::string path = "/api/kestro/sync/cloud-now";
    return Post(token.empty() ? path : WithToken(path, token), body);
  }

  // Registers an occupied unit and returns its id.
  std::int64_t AddUnit(const std::string& code, double rent) {
    EXPECT_EQ(Post("/api/unit", {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code},
                                 {"tenantPhone", "0712345678"}, {"openingMeter", 100}})
                  .json,
              Json({{"ok", true}}));
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", code}}).Int("id");
  }
  Json StoredIntegrations() { return Json::parse(DataText("kestro_integrations.json")); }

  // Access control on, with the default roles and the owner account (no PIN); returns the
  // owner's session token.
  std::string EnableAccessControl() {
    RbacJson store = DefaultRbacStore();
    store["enabled"] = true;
    SaveRbac(*manager, store);
    Reply signIn = Post("/api/kestro/rbac/login", {{"userId", "admin"}});
    EXPECT_EQ(signIn.status, 200) << signIn.raw;
    return signIn.json.value("token", "");
  }
  void SaveIntegrations(const Json& settings, const std::string& token = "") {
    const std::string path = "/api/kestro/integrations";
    EXPECT_EQ(Post(token.empty() ? path : WithToken(path, token), settings).status, 200);
  }

  FakeTeamRoom room;
  ScopedEnv env;
};

}  // namespace kodiva::testing
