#pragma once
// A real ledger and the suite behind a real API server, with Paystack and PayPal (live and
// sandbox) played by loopback servers whose answers each test chooses.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "common/clock.h"
#include "ledger/codes.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "suite/messages.h"
#include "suite/suite_router.h"
#include "support/fake_program.h"
#include "support/http_client.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
// Last: its HttpRequest function would hide the server's HttpRequest type from the headers above.
#include "platform/http_client.h"

namespace kodiva::testing {

using Json = nlohmann::ordered_json;

// A loopback service whose answer the test can change between requests.
class PaymentServiceStandIn {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;
  PaymentServiceStandIn()
      : server_([this](const RecordedRequest& request) {
          std::lock_guard guard(mutex_);
          return answer_ ? answer_(request) : CannedReply(404, R"({"status":false})");
        }) {}
  void Answer(Handler answer) {
    std::lock_guard guard(mutex_);
    answer_ = std::move(answer);
  }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  std::string BaseUrl() const { return server_.BaseUrl(); }

 private:
  std::mutex mutex_;
  Handler answer_;
  LoopbackHttpServer server_;
};

struct WireReply {
  int status = 0;
  Json json;
  std::string raw;
};

class PaymentsFixture : public ::testing::Test {
 protected:
  PaymentsFixture() : clock_(1765879200), tools(dir.Path() / "fake-bin") {  // 2025-12-16
    env.Set("KESTRO_PAYSTACK_BASE", paystack.BaseUrl());
    env.Set("KESTRO_PAYPAL_LIVE_BASE", paypal.BaseUrl() + "/");
    env.Set("KESTRO_PAYPAL_SANDBOX_BASE", paypalSandbox.BaseUrl());
    appDir = (dir.Path() / "app").string() + "/";
    std::filesystem::create_directories(appDir);
    db = std::make_unique<TZidiDB>(appDir + "data/kodiva.sqlite3");
    auto router = std::make_unique<TKestroSuiteRouter>(
        std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, 18965));
    manager = &router->Manager();
    api = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*db, appDir), appDir, 0);
    api->SetSuiteRouter(std::move(router));
    api->Start();
    for (int i = 0; i < 500 && (api->Port() == 0 || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~PaymentsFixture() override {
    api.reset();
    db.reset();
  }

  // Stores these integration settings beside the defaults.
  void Configure(const Json& settings) {
    std::lock_guard guard(manager->Lock());
    Json store = manager->LoadIntegrations();
    for (const auto& [key, value] : settings.items()) store[key] = value;
    manager->SaveIntegrations(store);
  }

  WireReply Call(const std::string& method, const std::string& target, const std::string& body = "") {
    HttpResult result = HttpCall(api->Port(), method, target, body);
    return WireReply{result.status, Json::parse(result.body, nullptr, false), result.body};
  }
  WireReply Post(const std::string& path, const Json& body) { return Call("POST", path, body.dump()); }

  // Registers a unit owing its balance and returns its id.
  std::int64_t AddUnit(const std::string& code, double rent, double balance) {
    Json body = {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code},
                 {"tenantPhone", "0712000001"}, {"openingBalance", balance}};
    EXPECT_EQ(Call("POST", "/api/unit", body.dump()).json, Json({{"ok", true}}));
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", NormalizeUnitCode(code)}}).Int("id");
  }

  std::int64_t ReceiptCount() { return db->NewQuery("SELECT COUNT(*) AS c FROM rent_receipts;").Int("c"); }

  TempDir dir;
  ScopedClock clock_;
  ScopedEnv env;
  FakePrograms tools;
  PaymentServiceStandIn paystack;
  PaymentServiceStandIn paypal;
  PaymentServiceStandIn paypalSandbox;
  std::string appDir;
  std::unique_ptr<TZidiDB> db;
  TKestroManager* manager = nullptr;  // owned by the API thread's suite router
  std::unique_ptr<TZidiApiThread> api;
};

}  // namespace kodiva::testing
