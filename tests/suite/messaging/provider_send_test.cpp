// Sending one message through each SMS, e-mail and WhatsApp provider: the exact request each
// provider receives, its success and failure replies, and the refusals before any request.

#include <gtest/gtest.h>

#include "suite/messaging/messaging_fixture.h"
#include "platform/http_client.h"

namespace kodiva::testing {
namespace {

struct ProviderCase {
  const char* channel;
  const char* provider;
  const char* settingsKey;
  Json config;
  const char* recipient;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content and accept types
  std::string contentType;
  std::string body;  // as built, before the client's line endings
  std::string sentMessage;
  std::string failedMessage;  // for a provider answering 401
};

constexpr const char* kForm = "application/x-www-form-urlencoded";
constexpr const char* kJson = "application/json";
const std::string kBasicTwilio = "Basic " + std::string("QUMxMjM6dG9rZW4tc2VjcmV0");  // AC123:token-secret

std::vector<ProviderCase> Cases() {
  return {
      {"sms", "africastalking", "smsProviderConfig",
       {{"username", " landlord "}, {"apiKey", "at-secret-key"}, {"senderId", "KODIVA"}}, "+254712345678",
       "/version1/messaging", {{"apiKey", "at-secret-key"}}, kForm,
       "username=landlord&to=%2B254712345678&message=Rent%20due%3A%20KES%201%2C000%20%26%20water&from=KODIVA",
       "SMS sent via Africa's Talking!",
       "Could not send via Africa's Talking (code 401). Please check your settings."},
      {"sms", "twilio", "smsProviderConfig",
       {{"accountSid", "AC123"}, {"authToken", "token-secret"}, {"fromNumber", "+15005550006"}}, "+254712345678",
       "/2010-04-01/Accounts/AC123/Messages.json", {{"Authorization", kBasicTwilio}}, kForm,
       "To=%2B254712345678&From=%2B15005550006&Body=Rent%20due%3A%20KES%201%2C000%20%26%20water",
       "SMS sent via Twilio!", "Could not send via Twilio (code 401). Please check your settings."},
      {"sms", "vonage", "smsProviderConfig", {{"apiKey", "vk"}, {"apiSecret", "vonage-secret"}}, "+254 712 345 678",
       "/sms/json", {}, kJson,
       R"({"api_key":"vk","api_secret":"vonage-secret","from":"Kodiva — Rent, Water & KRA 7.5% MRI",)"
       R"("to":"254712345678","text":"Rent due: KES 1,000 & water"})",
       "SMS sent via Vonage!", "Could not send via Vonage (code 401). Please check your settings."},
      {"sms", "clicksend", "smsProviderConfig", {{"username", "cs-user"}, {"apiKey", "cs-secret"}}, "+254712345678",
       "/v3/sms/send", {{"Authorization", "Basic Y3MtdXNlcjpjcy1zZWNyZXQ="}}, kJson,
       R"({"messages":[{"source":"kestro","body":"Rent due: KES 1,000 & water","to":"+254712345678"}]})",
       "SMS sent via ClickSend!", "Could not send via ClickSend (code 401). Please check your settings."},
      {"email", "resend", "emailProviderConfig",
       {{"apiKey", "re_secret"}, {"fromEmail", "rent@plot.ke"}, {"fromName", "Plot \"A\""}}, "tenant@mail.ke", "/emails",
       {{"Authorization", "Bearer re_secret"}}, kJson,
       R"({"from":"Plot \"A\" <rent@plot.ke>","to":["tenant@mail.ke"],"subject":"June bill",)"
       R"("text":"Rent due: KES 1,000 & water"})",
       "Email sent cleanly!", "Could not send email (code 401). Please check your email settings."},
      {"email", "sendgrid", "emailProviderConfig", {{"apiKey", "SG.secret"}, {"fromEmail", "rent@plot.ke"}},
       "tenant@mail.ke", "/v3/mail/send", {{"Authorization", "Bearer SG.secret"}}, kJson,
       R"({"personalizations":[{"to":[{"email":"tenant@mail.ke"}]}],"from":{"email":"rent@plot.ke",)"
       R"("name":"Kodiva — Rent, Water & KRA 7.5% MRI"},"subject":"June bill","content":[{"type":"text/plain",)"
       R"("value":"Rent due: KES 1,000 & water"}]})",
       "Email sent cleanly!", "Could not send email (code 401). Please check your email settings."},
      {"email", "brevo", "emailProviderConfig",
       {{"apiKey", "xkeysib-secret"}, {"fromEmail", "rent@plot.ke"}, {"fromName", "Plot"}}, "tenant@mail.ke",
       "/v3/smtp/email", {{"api-key", "xkeysib-secret"}}, kJson,
       R"({"sender":{"email":"rent@plot.ke","name":"Plot"},"to":[{"email":"tenant@mail.ke"}],)"
       R"("subject":"June bill","textContent":"Rent due: KES 1,000 & water"})",
       "Email sent cleanly!", "Could not send email (code 401). Please check your email settings."},
      {"email", "mailgun", "emailProviderConfig",
       {{"apiKey", "mg-secret"}, {"fromEmail", "rent@plot.ke"}, {"fromName", "Plot"}, {"domain", " mg.plot.ke "}},
       "tenant@mail.ke", "/v3/mg.plot.ke/messages", {{"Authorization", "Basic YXBpOm1nLXNlY3JldA=="}}, kForm,
       "from=Plot%20%3Crent%40plot.ke%3E&to=tenant%40mail.ke&subject=June%20bill&text=Rent%20due%3A%20KES%201%2C000%20%26"
       "%20water",
       "Email sent cleanly!", "Could not send email (code 401). Please check your email settings."},
      {"email", "postmark", "emailProviderConfig", {{"apiKey", "pm-secret"}, {"fromEmail", "rent@plot.ke"}},
       "tenant@mail.ke", "/email", {{"X-Postmark-Server-Token", "pm-secret"}}, kJson,
       R"({"From":"rent@plot.ke","To":"tenant@mail.ke","Subject":"June bill","TextBody":"Rent due: KES 1,000 & water"})",
       "Email sent cleanly!", "Could not send email (code 401). Please check your email settings."},
      {"whatsapp", "meta_cloud", "waProviderConfig", {{"phoneNumberId", "10987"}, {"accessToken", "EAAG-secret"}},
       "+254 712 345 678", "/v21.0/10987/messages", {{"Authorization", "Bearer EAAG-secret"}}, kJson,
       R"({"messaging_product":"whatsapp","to":"254712345678","type":"text","text":{"body":"Rent due: KES 1,000 & water"}})",
       "WhatsApp message sent!", "Could not send WhatsApp message (code 401). Please check your settings."},
      {"whatsapp", "twilio_wa", "waProviderConfig",
       {{"accountSid", "AC123"}, {"authToken", "token-secret"}, {"fromNumber", "+14155238886"}}, "0712 345 678",
       "/2010-04-01/Accounts/AC123/Messages.json", {{"Authorization", kBasicTwilio}}, kForm,
       "To=whatsapp%3A%2B0712345678&From=whatsapp%3A%2B14155238886&Body=Rent%20due%3A%20KES%201%2C000%20%26%20water",
       "WhatsApp message sent!", "Could not send WhatsApp message (code 401). Please check your settings."},
  };
}

class ProviderSendTest : public MessagingFixture {
 protected:
  Json SendBody(const ProviderCase& c) {
    return {{"channel", c.channel},   {"provider", c.provider},
            {"recipient", c.recipient}, {"subject", "June bill"},
            {"message", "Rent due: KES 1,000 & water"}};
  }
};

TEST_F(ProviderSendTest, EachProviderGetsItsExactRequestAndItsRepliesAreReported) {
  for (const ProviderCase& c : Cases()) {
    SCOPED_TRACE(c.provider);
    StoreSettings({{c.settingsKey, c.config}});
    Answer(200, R"({"id":"accepted"})");
    SuiteReplyOnWire sent = Post("/api/kestro/messaging/send", SendBody(c));
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(sent.json, Json({{"ok", true}, {"message", c.sentMessage}}));

    std::vector<RecordedRequest> requests = provider.Requests();
    ASSERT_FALSE(requests.empty());
    const RecordedRequest& request = requests.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.Header("Content-Type"), c.contentType);
    EXPECT_EQ(request.Header("Accept"), "application/json");
    for (const auto& [name, value] : c.headers) EXPECT_EQ(request.Header(name), value) << name;
    EXPECT_EQ(request.body, CrLfBody(c.body));

    Answer(401, R"({"error":"bad credentials"})");
    SuiteReplyOnWire refused = Post("/api/kestro/messaging/send", SendBody(c));
    EXPECT_EQ(refused.status, 502);
    EXPECT_EQ(refused.json, Json({{"ok", false}, {"error", c.failedMessage}}));
    for (auto& [key, secret] : c.config.items())
      if (key.find("ecret") != std::string::npos || key == "apiKey" || key == "accessToken" || key == "authToken") {
        EXPECT_EQ(sent.raw.find(secret.get<std::string>()), std::string::npos);
        EXPECT_EQ(refused.raw.find(secret.get<std::string>()), std::string::npos);
      }
  }
  // Only the Mspace path keeps a log.
  EXPECT_EQ(manager->LoadSmsLog(), Json::array());
}

TEST_F(ProviderSendTest, UltraMsgIsReachedAtItsOwnInstanceLink) {
  StoreSettings({{"waProviderConfig",
                  {{"instanceUrl", provider.BaseUrl() + "/instance42/messages/chat"}, {"accessToken", "ultra-secret"}}}});
  SuiteReplyOnWire reply = Post("/api/kestro/messaging/send",
                                {{"channel", "WhatsApp"}, {"provider", "UltraMsg"}, {"recipient", "+254712345678"},
                                 {"message", "Line one\nline \"two\""}});
  EXPECT_EQ(reply.json, Json({{"ok", true}, {"message", "WhatsApp message sent!"}}));
  RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.target, "/instance42/messages/chat");
  EXPECT_EQ(request.Header("Authorization"), "Bearer ultra-secret");
  EXPECT_EQ(request.body,
            CrLfBody(R"({"token":"ultra-secret","to":"+254712345678","body":"Line one\nline \"two\""})"));
}

TEST_F(ProviderSendTest, AfricasTalkingSandboxUsersGoToTheSandboxHost) {
  StoreSettings({{"smsProvider", "africastalking"}, {"smsProviderConfig", {{"username", "Sandbox"}, {"apiKey", "k"}}}});
  EXPECT_EQ(Post("/api/kestro/messaging/send", {{"recipient", "+254712345678"}, {"message", "hi"}}).status, 200);
  RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.target, "/sandbox-host/version1/messaging");
  EXPECT_EQ(request.body, CrLfBody("username=Sandbox&to=%2B254712345678&message=hi"));
}

TEST_F(ProviderSendTest, AWhatsAppRecipientAlreadyWrittenAsAnAddressIsKept) {
  StoreSettings({{"waProvider", "twilio_wa"},
                 {"waProviderConfig",
                  {{"accountSid", "AC1"}, {"authToken", "t"}, {"fromNumber", "whatsapp:+14155238886"}}}});
  Post("/api/kestro/messaging/send",
       {{"channel", "whatsapp"}, {"recipient", "whatsapp:+254712345678"}, {"message", "hi"}});
  EXPECT_EQ(OnlyRequest().body, CrLfBody("To=whatsapp%3A%2B254712345678&From=whatsapp%3A%2B14155238886&Body=hi"));
}

TEST_F(ProviderSendTest, RefusalsComeBeforeAnyRequest) {
  struct Refusal {
    Json settings;
    Json request;
    const char* error;
  };
  const Json base = {{"recipient", "+254712345678"}, {"message", "hi"}};
  auto with = [&](Json extra) {
    Json body = base;
    for (auto& [key, value] : extra.items()) body[key] = value;
    return body;
  };
  const std::vector<Refusal> refusals = {
      {{}, {{"recipient", " "}, {"message", "hi"}}, "Enter recipient and message first."},
      {{}, {{"recipient", "+254712345678"}, {"message", ""}}, "Enter recipient and message first."},
      {{}, with({{"channel", "fax"}}), "Unknown messaging channel."},
      {{}, with({{"provider", "twilio"}}), "Save your SMS provider credentials first."},
      {{{"smsProviderConfig", {{"accountSid", "AC1"}}}}, with({{"provider", "twilio"}}),
       "Save your Twilio Account ID, Secret Key & From Number first."},
      {{{"smsProviderConfig", {{"username", "u"}}}}, with({{"provider", "africastalking"}}),
       "Save your Africa's Talking Username & Secret Key first."},
      {{{"smsProviderConfig", {{"apiKey", "k"}}}}, with({{"provider", "vonage"}}), "Save your Vonage Key & Secret first."},
      {{{"smsProviderConfig", {{"apiKey", " "}}}}, with({{"provider", "clicksend"}}),
       "Save your ClickSend Username & Secret Key first."},
      {{{"smsProviderConfig", Json::object()}}, with({{"provider", "pigeon"}}), "Unsupported SMS provider."},
      {{}, with({{"channel", "email"}}), "Save your Email provider settings first."},
      {{{"emailProviderConfig", {{"apiKey", "k"}}}}, with({{"channel", "email"}}),
       "Save your Email Service Key and From Email first."},
      {{{"emailProviderConfig", {{"apiKey", "k"}, {"fromEmail", "a@b.ke"}}}},
       with({{"channel", "email"}, {"provider", "mailgun"}}), "Enter your Mailgun domain."},
      {{{"emailProviderConfig", {{"apiKey", "k"}, {"fromEmail", "a@b.ke"}}}},
       with({{"channel", "email"}, {"provider", "smtp"}}), "Choose Resend, SendGrid, Brevo, Mailgun, or Postmark."},
      {{}, with({{"channel", "whatsapp"}, {"provider", "meta_cloud"}}), "Save your WhatsApp Business settings first."},
      {{{"waProviderConfig", {{"phoneNumberId", "1"}}}}, with({{"channel", "whatsapp"}, {"provider", "meta_cloud"}}),
       "Save your Meta WhatsApp Phone Number ID & Access Key first."},
      {{{"waProviderConfig", Json::object()}}, with({{"channel", "whatsapp"}, {"provider", "twilio_wa"}}),
       "Save Twilio WhatsApp credentials first."},
      {{{"waProviderConfig", {{"instanceUrl", "http://x"}}}}, with({{"channel", "whatsapp"}, {"provider", "ultramsg"}}),
       "Save your WhatsApp Service Link & Access Key first."},
      {{{"waProviderConfig", Json::object()}}, with({{"channel", "whatsapp"}, {"provider", "telegram"}}),
       "Unsupported WhatsApp provider."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.request.dump() + " " + r.settings.dump());
    manager->SaveIntegrations(Json::object());
    if (!r.settings.is_null()) StoreSettings(r.settings);
    SuiteReplyOnWire reply = Post("/api/kestro/messaging/send", r.request);
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", r.error}}));
  }
  EXPECT_TRUE(provider.Requests().empty());
}

TEST_F(ProviderSendTest, DirectWhatsAppMakesNoRequest) {
  SuiteReplyOnWire reply =
      Post("/api/kestro/messaging/send", {{"channel", " WHATSAPP "}, {"recipient", "0712345678"}, {"message", "hi"}});
  EXPECT_EQ(reply.raw, R"({"ok":true,"directWa":true,"message":"Opening WhatsApp directly."})");
  EXPECT_TRUE(provider.Requests().empty());
}

TEST_F(ProviderSendTest, AnUnreachableProviderIsAFailureWithCodeZero) {
  env.Set("KESTRO_POSTMARK_URL", "http://127.0.0.1:1");
  StoreSettings({{"emailProvider", "postmark"}, {"emailProviderConfig", {{"apiKey", "k"}, {"fromEmail", "a@b.ke"}}}});
  SuiteReplyOnWire reply =
      Post("/api/kestro/messaging/send", {{"channel", "email"}, {"recipient", "t@mail.ke"}, {"message", "hi"}});
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.json["error"], "Could not send email (code 0). Please check your email settings.");
}

}  // namespace
}  // namespace kodiva::testing
