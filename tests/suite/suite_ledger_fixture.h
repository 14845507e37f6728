#pragma once
// A real ledger and the suite behind a real API server on a free loopback port, over a
// temporary application folder. A fixture that needs its own stand-ins in place first (tools
// on PATH, a fixed clock, environment variables) asks to start later, then calls StartSuite().

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "suite/messages.h"
#include "suite/suite_router.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

using Json = nlohmann::ordered_json;

struct Reply {
  int status = 0;
  Json json;
  std::string raw;
};

class SuiteLedgerFixture : public ::testing::Test {
 protected:
  struct StartLater {};
  SuiteLedgerFixture() { StartSuite(); }
  explicit SuiteLedgerFixture(StartLater) {}
  ~SuiteLedgerFixture() override { StopSuite(); }

  void StartSuite() {
    appDir = (dir.Path() / "app").string() + "/";
    std::filesystem::create_directories(appDir + "data");
    db = std::make_unique<TZidiDB>(appDir + "data/kodiva.sqlite3");
    // The manager announces the preferred port; the server listens on a free one.
    auto router = std::make_unique<TKestroSuiteRouter>(
        std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, 18965));
    manager = &router->Manager();
    api = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*db, appDir), appDir, 0);
    api->SetSuiteRouter(std::move(router));
    api->Start();
    for (int i = 0; i < 500 && (api->Port() == 0 || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The server first: no request may reach a closed ledger. A fixture whose stand-ins must
  // outlive the server calls this from its own destructor.
  void StopSuite() {
    api.reset();
    db.reset();
  }

  Reply Call(const std::string& method, const std::string& path, const std::string& body = "") {
    HttpResult result = HttpCall(api->Port(), method, path, body);
    return Reply{result.status, Json::parse(result.body, nullptr, false), result.body};
  }
  Reply Post(const std::string& path, const Json& body) { return Call("POST", path, body.dump()); }
  static std::string WithToken(const std::string& path, const std::string& token) {
    return path + (path.find('?') == std::string::npos ? "?" : "&") + "_kst_tok=" + token;
  }
  std::string DataText(const std::string& name) const {
    std::ifstream file(appDir + "data/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::int64_t Count(const std::string& table) {
    return db->NewQuery("SELECT COUNT(*) AS c FROM " + table + ";").Int("c");
  }

  TempDir dir;
  std::string appDir;
  std::unique_ptr<TZidiDB> db;
  TKestroManager* manager = nullptr;  // owned by the API thread's suite router
  std::unique_ptr<TZidiApiThread> api;
};

}  // namespace kodiva::testing
