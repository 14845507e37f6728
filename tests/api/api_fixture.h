/*
 * Gives each test its own temporary folder, SQLite ledger and running server, so no rows carry
 * over between tests. Requests go over HTTP through Call, while AddUnit and Count query the same
 * database directly to find what the requests have stored.
 */
#pragma once
// A real ledger behind a real API server on a free loopback port.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "common/clock.h"
#include "ledger/codes.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

using Json = nlohmann::ordered_json;

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ApiReply {
  int status = 0;
  Json json;
  std::string raw;
};

class LedgerApiFixture : public ::testing::Test {
 protected:
  LedgerApiFixture() : clock_(1765879200) {  // 2025-12-16, a fixed local day for receipt numbers
    db = std::make_unique<TZidiDB>(dir / "data/kodiva.sqlite3");
    api = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*db, dir.Path().string()), dir.Path().string(), 0);
    api->Start();
    // The server runs on its own thread and port 0 lets the system choose, so this polls for about
    // 5 seconds (500 times 10 ms) until the real port is known and accepts connections.
    for (int i = 0; i < 500 && (api->Port() == 0 || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~LedgerApiFixture() override {
    api.reset();  // the server first: no request may reach a closed ledger
    db.reset();
  }

  ApiReply Call(const std::string& path, const std::string& body, const std::string& method = "POST") {
    HttpResult result = HttpCall(api->Port(), method, path, body);
    ApiReply reply{result.status, Json(), result.body};
    // With exceptions turned off, a body that is not JSON gives a discarded value; raw still holds
    // the text.
    reply.json = Json::parse(result.body, nullptr, false);
    return reply;
  }
  ApiReply Call(const std::string& path, const Json& body) { return Call(path, body.dump()); }
  Json State() { return Call("/api/state", "", "GET").json; }

  // Registers an occupied unit and returns its id.
  std::int64_t AddUnit(const std::string& code, double rent, Json extra = Json::object()) {
    // The hash is folded into 100000 to 999999, so the phone number has ten digits whatever the
    // code.
    Json body = {{"unitCode", code}, {"monthlyRent", rent}, {"tenantName", "Tenant " + code},
                 {"tenantPhone", "0712" + std::to_string(100000 + (std::hash<std::string>{}(code) % 900000))}};
    // Runs after the defaults are set, so extra can replace one as well as add a field.
    for (auto& [key, value] : extra.items()) body[key] = value;
    EXPECT_EQ(Call("/api/unit", body).json, Json({{"ok", true}})) << code;
    return db->NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", NormalizeUnitCode(code)}}).Int("id");
  }

  std::int64_t Count(const std::string& table, const std::string& where = "1=1") {
    return db->NewQuery("SELECT COUNT(*) AS c FROM " + table + " WHERE " + where + ";").Int("c");
  }

  // Declared first and so destroyed last, after the database in it is closed.
  TempDir dir;
  ScopedClock clock_;
  std::unique_ptr<TZidiDB> db;
  std::unique_ptr<TZidiApiThread> api;
};

}  // namespace kodiva::testing
