#pragma once
// A real ledger and the suite behind a real API server, with Paystack and PayPal (live and
// sandbox) played by loopback servers whose answers each test chooses.

#include <functional>
#include <mutex>

#include "common/clock.h"
#include "ledger/codes.h"
#include "suite/suite_ledger_fixture.h"
#include "support/fake_program.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "platform/http_client.h"

namespace kodiva::testing {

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

class PaymentsFixture : public SuiteLedgerFixture {
 protected:
  PaymentsFixture() : SuiteLedgerFixture(StartLater{}), clock_(1765879200), tools(dir.Path() / "fake-bin") {  // 2025-12-16
    env.Set("KESTRO_PAYSTACK_BASE", paystack.BaseUrl());
    env.Set("KESTRO_PAYPAL_LIVE_BASE", paypal.BaseUrl() + "/");
    env.Set("KESTRO_PAYPAL_SANDBOX_BASE", paypalSandbox.BaseUrl());
    StartSuite();
  }
  ~PaymentsFixture() override { StopSuite(); }

  // Stores these integration settings beside the defaults.
  void Configure(const Json& settings) {
    std::lock_guard guard(manager->Lock());
    Json store = manager->LoadIntegrations();
    for (const auto& [key, value] : settings.items()) store[key] = value;
    manager->SaveIntegrations(store);
  }

  // Registers a unit owing its balance and returns its id.
  std::int64_t AddUnit(const std::string& code, double rent, double balance) {
    Json body = {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code},
                 {"tenantPhone", "0712000001"}, {"openingBalance", balance}};
    EXPECT_EQ(Call("POST", "/api/unit", body.dump()).json, Json({{"ok", true}}));
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", NormalizeUnitCode(code)}}).Int("id");
  }

  std::int64_t ReceiptCount() { return db->NewQuery("SELECT COUNT(*) AS c FROM rent_receipts;").Int("c"); }

  ScopedClock clock_;
  ScopedEnv env;
  FakePrograms tools;
  PaymentServiceStandIn paystack;
  PaymentServiceStandIn paypal;
  PaymentServiceStandIn paypalSandbox;
};

}  // namespace kodiva::testing
