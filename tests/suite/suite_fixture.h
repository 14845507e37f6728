#pragma once
// The suite behind a real API server on a free loopback port, over a temporary
// application folder, with fake desktop tools on PATH.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "api/zidi_api_thread.h"
#include "platform/network.h"
#include "suite/messages.h"
#include "suite/suite_router.h"
#include "support/fake_program.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

using Json = nlohmann::ordered_json;

struct SuiteReplyOnWire {
  int status = 0;
  std::string contentType;
  Json json;
  std::string raw;
};

class SuiteApiFixture : public ::testing::Test {
 protected:
  SuiteApiFixture() : tools(dir.Path() / "fake-bin") {
    appDir = (dir.Path() / "app").string() + "/";
    std::filesystem::create_directories(appDir);
    auto router = std::make_unique<TKestroSuiteRouter>(
        std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, appDir, kAnnouncedPort));
    manager = &router->Manager();
    api = std::make_unique<TZidiApiThread>(nullptr, appDir, 0);
    api->SetSuiteRouter(std::move(router));
    api->Start();
    for (int i = 0; i < 500 && (api->Port() == 0 || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  SuiteReplyOnWire Call(const std::string& method, const std::string& path, const std::string& body = "") {
    HttpResult result = HttpCall(api->Port(), method, path, body);
    SuiteReplyOnWire reply{result.status, result.Header("Content-Type"), Json(), result.body};
    reply.json = Json::parse(result.body, nullptr, false);
    return reply;
  }
  SuiteReplyOnWire Post(const std::string& path, const Json& body) { return Call("POST", path, body.dump()); }

  std::string DataFile(const std::string& name) const { return appDir + "data/" + name; }

  // The port the manager announces (the preferred one), distinct from the ephemeral one served.
  static constexpr std::uint16_t kAnnouncedPort = 18965;

  TempDir dir;
  FakePrograms tools;
  std::string appDir;
  TKestroManager* manager = nullptr;  // owned by the API thread's suite router
  std::unique_ptr<TZidiApiThread> api;
};

}  // namespace kodiva::testing
