#pragma once
// The suite over real HTTP with every message provider moved to one loopback stand-in
// server, which records each request and answers with the reply the test sets.

#include <mutex>

#include "suite/suite_fixture.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"

namespace kodiva::testing {

class MessagingFixture : public SuiteApiFixture {
 protected:
  MessagingFixture()
      : provider([this](const RecordedRequest&) {
          std::lock_guard guard(replyMutex);
          return reply;
        }) {
    for (const char* variable :
         {"KESTRO_AFRICASTALKING_URL", "KESTRO_TWILIO_URL", "KESTRO_VONAGE_URL", "KESTRO_CLICKSEND_URL",
          "KESTRO_RESEND_URL", "KESTRO_SENDGRID_URL", "KESTRO_BREVO_URL", "KESTRO_MAILGUN_URL", "KESTRO_POSTMARK_URL",
          "KESTRO_META_GRAPH_URL"})
      env.Set(variable, provider.BaseUrl());
    env.Set("KESTRO_AFRICASTALKING_SANDBOX_URL", provider.BaseUrl() + "/sandbox-host");
    env.Set("KESTRO_MSPACE_URL", provider.BaseUrl() + "/smsapi/v2/sendtext/");
  }

  void Answer(int status, std::string body, std::string contentType = "application/json") {
    std::lock_guard guard(replyMutex);
    reply = CannedReply(status, std::move(body), std::move(contentType));
  }

  // Stores integration settings as the settings screen would, straight into the data file.
  void StoreSettings(const Json& settings) {
    Json store = manager->LoadIntegrations();
    for (auto& [key, value] : settings.items()) store[key] = value;
    manager->SaveIntegrations(store);
  }

  RecordedRequest OnlyRequest() const {
    std::vector<RecordedRequest> requests = provider.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.back();
  }

  std::mutex replyMutex;
  CannedReply reply{200, "{}"};
  LoopbackHttpServer provider;
  ScopedEnv env;
};

}  // namespace kodiva::testing
