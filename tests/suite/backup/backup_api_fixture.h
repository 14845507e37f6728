#pragma once
// A real ledger and the suite behind a real API server on a free loopback port, over a
// temporary application folder, with fake desktop tools on PATH and a fixed clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "common/clock.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "suite/messages.h"
#include "suite/suite_router.h"
#include "support/fake_program.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

using Json = nlohmann::ordered_json;

struct BackupReply {
  int status = 0;
  Json json;
  std::string raw;
};

class BackupApiFixture : public ::testing::Test {
 protected:
  BackupApiFixture() : tools(dir.Path() / "fake-bin"), clock(1765879200) {
    tools.Add("notify-send", "exit 0");
    appDir = (dir.Path() / "app").string() + "/";
    std::filesystem::create_directories(appDir + "data");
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
  ~BackupApiFixture() override {
    api.reset();
    db.reset();
  }

  BackupReply Call(const std::string& method, const std::string& path, const std::string& body = "") {
    HttpResult result = HttpCall(api->Port(), method, path, body);
    return BackupReply{result.status, Json::parse(result.body, nullptr, false), result.body};
  }
  BackupReply Post(const std::string& path, const Json& body) { return Call("POST", path, body.dump()); }
  Json State() { return Call("GET", "/api/state").json; }

  std::int64_t AddUnit(const std::string& code, double rent) {
    Json body = {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code}, {"tenantPhone", "0712345678"}};
    EXPECT_EQ(Post("/api/unit", body).json["ok"], true) << code;
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", code}}).Int("id");
  }
  Json Pay(std::int64_t unitId, const std::string& code, double rent) {
    return Post("/api/receipt", {{"unitID", unitId}, {"mpesaCode", code}, {"rentKES", rent}}).json;
  }
  std::int64_t Count(const std::string& table) {
    return db->NewQuery("SELECT COUNT(*) AS c FROM " + table + ";").Int("c");
  }
  std::string DataFile(const std::string& name) const { return appDir + "data/" + name; }

  TempDir dir;
  FakePrograms tools;
  ScopedClock clock;
  std::string appDir;
  std::unique_ptr<TZidiDB> db;
  TKestroManager* manager = nullptr;  // owned by the API thread's suite router
  std::unique_ptr<TZidiApiThread> api;
};

}  // namespace kodiva::testing
