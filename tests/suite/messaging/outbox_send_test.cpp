// "Send now" on the ledger's SMS outbox over real HTTP: queued tenant messages go out through
// the configured SMS path, sent rows are marked once, failed rows stay queued.

#include <gtest/gtest.h>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "suite/messages.h"
#include "suite/messaging/outbox_sender.h"
#include "suite/suite_router.h"
#include "support/fake_modem.h"
#include "support/http_client.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kodiva::testing {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFailingPhone = "+254700000002";

class OutboxSendTest : public ::testing::Test {
 protected:
  OutboxSendTest()
      : gateway([this](const RecordedRequest& request) {
          if (gatewayRefuses && request.body.find(kFailingPhone) != std::string::npos) return CannedReply(500, "{}");
          return CannedReply(200, R"({"message":[{"status":111}]})");
        }),
        mspaceUrl("KESTRO_MSPACE_URL", gateway.BaseUrl() + "/send") {
    appDir = dir.Path().string() + "/";
    db = std::make_unique<TZidiDB>(appDir + "data/kodiva.sqlite3");
    auto suite = std::make_unique<TKestroSuiteRouter>(
        std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, 18965));
    manager = &suite->Manager();
    Json store = manager->LoadIntegrations();
    store["mspaceApiKey"] = "k";
    store["mspaceUsername"] = "u";
    store["mspaceSenderId"] = "PLOT";
    manager->SaveIntegrations(store);
    api = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*db, appDir, MakeOutboxSender(*manager)), appDir, 0);
    api->SetSuiteRouter(std::move(suite));
    api->Start();
    for (int i = 0; i < 500 && (api->Port() == 0 || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~OutboxSendTest() override {
    api.reset();
    db.reset();
  }

  void Queue(const std::string& phone, const std::string& unit, const std::string& status = "QUEUED") {
    EXPECT_FALSE(db->Write("INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, "
                           "created_at) VALUES (:p, :u, :m, 'RECEIPT', :s, '2026-12-13 10:00');",
                           {{"p", phone}, {"u", unit}, {"m", "Thank you, " + unit}, {"s", status}}));
  }
  std::string StatusOf(const std::string& unit) {
    return db->NewQuery("SELECT status FROM sms_outbox WHERE unit_code = :u;", {{"u", unit}}).Text("status");
  }
  Json SendNow() {
    HttpResult result = HttpCall(api->Port(), "POST", "/api/send-outbox", "");
    EXPECT_EQ(result.status, 200);
    return Json::parse(result.body, nullptr, false);
  }
  std::size_t RequestsFor(const std::string& phone) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : gateway.Requests())
      if (request.body.find(phone) != std::string::npos) ++count;
    return count;
  }

  TempDir dir;
  std::atomic<bool> gatewayRefuses{true};
  LoopbackHttpServer gateway;
  ScopedEnv mspaceUrl;
  std::string appDir;
  std::unique_ptr<TZidiDB> db;
  TKestroManager* manager = nullptr;
  std::unique_ptr<TZidiApiThread> api;
};

TEST_F(OutboxSendTest, SentRowsAreMarkedOnceAndAFailedRowStaysQueuedUntilItGoes) {
  Queue("+254700000001", "A1");
  Queue(kFailingPhone, "A2");
  Queue("+254700000003", "A3");
  Queue("+254700000009", "OLD", "SENT");

  Json first = SendNow();
  EXPECT_EQ(first["ok"], true);
  EXPECT_EQ(first["sent"], 2);
  EXPECT_EQ(first["failed"], 1);
  EXPECT_EQ(first["message"], "Sent 2 of 3 queued SMS.");
  ASSERT_EQ(first["results"].size(), 3u);
  EXPECT_EQ(first["results"][0]["unitCode"], "A1");
  EXPECT_EQ(first["results"][0]["sent"], true);
  EXPECT_EQ(first["results"][1]["sent"], false);
  EXPECT_EQ(first["results"][1]["error"],
            "Could not send via MSpace (error 500). Check your Username, Secret Key, and Sender ID.");
  EXPECT_EQ(StatusOf("A1"), "SENT");
  EXPECT_EQ(StatusOf("A2"), "QUEUED");
  EXPECT_EQ(StatusOf("A3"), "SENT");
  EXPECT_EQ(RequestsFor("+254700000009"), 0u);

  Json second = SendNow();
  EXPECT_EQ(second["sent"], 0);
  EXPECT_EQ(second["results"].size(), 1u);
  EXPECT_EQ(RequestsFor("+254700000001"), 1u);
  EXPECT_EQ(RequestsFor(kFailingPhone), 2u);

  gatewayRefuses = false;
  EXPECT_EQ(SendNow()["sent"], 1);
  EXPECT_EQ(StatusOf("A2"), "SENT");
  EXPECT_EQ(SendNow()["results"], Json::array());
  EXPECT_EQ(gateway.Requests().size(), 5u);
  // Releasing the outbox afterwards finds nothing left to mark.
  EXPECT_EQ(Json::parse(HttpCall(api->Port(), "POST", "/api/dispatch-sms", "").body)["dispatched"], 0);
}

TEST_F(OutboxSendTest, WithTheModemAsDefaultChannelTheRowsGoThroughTheModem) {
  FakeModem modem;
  Json store = manager->LoadIntegrations();
  store["defaultSmsChannel"] = "modem";
  store["modemPort"] = modem.Path();
  manager->SaveIntegrations(store);
  Queue("+254700000001", "B1");
  Json reply = SendNow();
  EXPECT_EQ(reply["sent"], 1);
  EXPECT_EQ(modem.Messages(), (std::vector<std::string>{"Thank you, B1"}));
  EXPECT_EQ(StatusOf("B1"), "SENT");
  EXPECT_TRUE(gateway.Requests().empty());
}

TEST(OutboxSendWithoutSender, IsRefusedAndLeavesTheRowsQueued) {
  TempDir dir;
  TZidiDB db(dir / "data/kodiva.sqlite3");
  EXPECT_FALSE(db.Write("INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, created_at) "
                        "VALUES ('+254700000001', 'A1', 'hi', 'RECEIPT', '2026-12-13');"));
  auto routes = MakeLedgerRoutes(db, dir.Path().string());
  std::optional<LedgerReply> reply = routes->Route("/api/send-outbox", nullptr);
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::move(*reply).Finished()["ok"], false);
  EXPECT_EQ(db.QueuedOutbox().size(), 1u);
}

}  // namespace
}  // namespace kodiva::testing
