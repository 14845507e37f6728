// The Mspace gateway in its three request styles, its replies, and the SMS log it keeps.

#include <gtest/gtest.h>

#include "suite/messaging/messaging_fixture.h"
#include "platform/http_client.h"
#include "suite/messaging/sms_log.h"

namespace kodiva::testing {
namespace {

class MspaceTest : public MessagingFixture {
 protected:
  MspaceTest() {
    StoreSettings({{"mspaceApiKey", "ms-secret-key"}, {"mspaceUsername", "plotowner"}, {"mspaceSenderId", "KODIVA"}});
  }
  static Json Sms(const std::string& message = "Rent <due> & 'paid'") {
    return {{"recipient", "254712345678,254700000001"}, {"message", message}};
  }
};

TEST_F(MspaceTest, JsonStyleIsTheDefaultAndCountsTheAcceptedRecipients) {
  Answer(200, R"({"message":[{"status":111,"recipient":"254712345678"},{"status":112}]})");
  SuiteReplyOnWire reply = Post("/api/kestro/messaging/send", Sms());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json, Json::parse(R"({"ok":true,"channel":"mspace","sentCount":1,"totalCount":2,
      "mspaceResponse":{"message":[{"status":111,"recipient":"254712345678"},{"status":112}]},
      "message":"MSpace Bulk SMS v2 dispatched: 1/2 recipient(s) confirmed (status 111)."})"));
  RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/smsapi/v2/sendtext");
  EXPECT_EQ(request.Header("apikey"), "ms-secret-key");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(request.body),
            Json({{"username", "plotowner"}, {"senderId", "KODIVA"}, {"recipient", "254712345678,254700000001"},
                  {"message", "Rent <due> & 'paid'"}}));
  Json log = manager->LoadSmsLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["channel"], "MSpace Bulk SMS v2");
  EXPECT_EQ(log[0]["recipients"], 2);
  EXPECT_EQ(log[0]["status"], "Sent (111)");
  EXPECT_EQ(log[0]["summary"], "1/2 message(s) accepted by MSpace v2");
  EXPECT_EQ(reply.raw.find("ms-secret-key"), std::string::npos);
  EXPECT_EQ(ReadText(DataFile("kestro_sms_log.json")).find("ms-secret-key"), std::string::npos);
}

TEST_F(MspaceTest, XmlStyleEscapesEveryValue) {
  StoreSettings({{"mspaceMethod", "post_xml"}});
  Answer(200, R"({"message":[{"status":112}]})");
  SuiteReplyOnWire reply = Post("/api/kestro/messaging/send", Sms());
  EXPECT_EQ(reply.json["ok"], false);
  EXPECT_EQ(manager->LoadSmsLog()[0]["status"], "Rejected");
  RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.Header("Content-Type"), "application/xml");
  EXPECT_EQ(request.Header("Accept"), "application/xml");
  EXPECT_EQ(request.Header("apikey"), "ms-secret-key");
  EXPECT_EQ(request.body,
            CrLfBody("<sms><username>plotowner</username><senderId>KODIVA</senderId>"
                     "<recipient>254712345678,254700000001</recipient>"
                     "<message>Rent &lt;due&gt; &amp; &apos;paid&apos;</message></sms>"));
}

TEST_F(MspaceTest, GetStyleCarriesTheCredentialsInThePathAndNoKeyHeader) {
  Answer(200, "Message queued", "text/plain");
  SuiteReplyOnWire reply =
      Post("/api/kestro/messaging/send", {{"recipient", "254712345678"}, {"message", "Rent due/now"},
                                          {"mspaceMethod", "get"}, {"mspaceSenderId", "OVERRIDE"}});
  EXPECT_EQ(reply.raw, R"({"ok":true,"channel":"mspace","message":"Message sent via MSpace.","raw":"Message queued"})");
  RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/smsapi/v2/sendtext/apikey=ms-secret-key/username=plotowner/senderId=OVERRIDE/"
                            "recipient=254712345678/message=Rent%20due%2Fnow");
  EXPECT_FALSE(request.HasHeader("apikey"));
  EXPECT_EQ(request.body, "");
  Json log = manager->LoadSmsLog();
  EXPECT_EQ(log[0]["status"], "Dispatched");
  EXPECT_EQ(log[0]["summary"], "MSpace response received");
}

TEST_F(MspaceTest, APlainTextReplyIsCutTo240CharactersWithoutSplittingOne) {
  std::string longReply = std::string(239, 'x') + "éé and more";
  Answer(200, longReply, "text/plain");
  Json reply = Post("/api/kestro/messaging/send", Sms()).json;
  EXPECT_EQ(reply["raw"], std::string(239, 'x') + "é");
}

TEST_F(MspaceTest, ARefusedRequestIs502WithTheStatusAndALogEntry) {
  Answer(401, R"({"error":"unauthorised"})");
  SuiteReplyOnWire reply = Post("/api/kestro/messaging/send", Sms());
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.raw, "{\"ok\":false,\"httpStatus\":401,\"error\":\"Could not send via MSpace (error 401). Check your "
                       "Username, Secret Key, and Sender ID.\"}");
  Json entry = manager->LoadSmsLog()[0];
  EXPECT_EQ(entry["status"], "Failed (HTTP 401)");
  EXPECT_EQ(entry["summary"], "Check endpoint URL, lowercase apikey header, username & senderId.");
  EXPECT_EQ(entry["recipients"], 1);
}

TEST_F(MspaceTest, MissingCredentialsAreRefusedWithoutARequest) {
  manager->SaveIntegrations(Json::object());
  SuiteReplyOnWire reply = Post("/api/kestro/messaging/send", Sms());
  EXPECT_EQ(reply.status, 422);
  EXPECT_EQ(reply.json["error"], "Enter your MSpace Username, Secret Key, and Sender ID first.");
  EXPECT_TRUE(provider.Requests().empty());
}

TEST_F(MspaceTest, WithoutAChannelTheStoredProviderIsUsedAndWithNoneMspace) {
  Answer(200, R"({"message":[{"status":111}]})");
  EXPECT_EQ(Post("/api/kestro/messaging/send", {{"channel", " SMS "}, {"recipient", "254712345678"},
                                                {"message", "hi"}}).json["channel"],
            "mspace");
  StoreSettings({{"smsProvider", "clicksend"}, {"smsProviderConfig", {{"username", "u"}, {"apiKey", "k"}}}});
  EXPECT_EQ(Post("/api/kestro/messaging/send", {{"recipient", "254712345678"}, {"message", "hi"}}).json["message"],
            "SMS sent via ClickSend!");
  EXPECT_EQ(provider.Requests().back().target, "/v3/sms/send");
}

TEST_F(MspaceTest, TheLogKeepsTheNewest50FirstAndEveryEntryInOrder) {
  for (int i = 1; i <= 51; ++i) AppendSmsLog(*manager, "chan", "Sent", "entry " + std::to_string(i), i);
  Json log = manager->LoadSmsLog();
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log[0]["summary"], "entry 51");
  EXPECT_EQ(log[49]["summary"], "entry 2");
  std::vector<std::string> keys;
  for (auto& [key, value] : log[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "channel", "recipients", "status", "summary"}));
  EXPECT_EQ(Call("GET", "/api/kestro/info").json["smsLogs"].size(), 50u);
}

}  // namespace
}  // namespace kodiva::testing
