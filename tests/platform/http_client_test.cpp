/*
 * Drives the HTTP client against a server on the loopback address and checks both sides: what the
 * caller gets back and what the server recorded. Answer maps a request target to a canned reply,
 * and its default reply lets tests use other paths just to look at what was sent. Transport
 * failures are made on purpose, with a port nobody listens on and a reply that never comes.
 * Downloads use a server of their own.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_program.h"
#include "support/free_port.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::RecordedRequest;

CannedReply Answer(const RecordedRequest& request) {
  if (request.target == "/ok") return {200, R"({"fine":true})"};
  if (request.target == "/missing") return {404, R"({"error":"no such thing"})"};
  if (request.target == "/empty") return {204, ""};
  if (request.target == "/start") return CannedReply::Redirect("/ok");
  if (request.target == "/silent") return CannedReply::Silence();
  // Targets without a case above, such as /send and /x, land here. The text is not JSON, yet it is
  // enough for JsonRequest, which fails on the empty 204 reply.
  return {200, "echo"};
}

TEST(HttpRequestTest, ReportsTheServersStatusAndBodyAndFailsOnlyWhenTheTransportFails) {
  LoopbackHttpServer server(Answer);
  struct Case {
    const char* path;
    bool ok;
    long status;
    const char* body;
  } cases[] = {
      {"/ok", true, 200, R"({"fine":true})"},
      {"/missing", true, 404, R"({"error":"no such thing"})"},  // an HTTP error is still an answer
      {"/empty", true, 204, ""},
      {"/start", true, 200, R"({"fine":true})"},  // redirects are followed
  };
  for (const Case& c : cases) {
    const HttpResult result = HttpRequest("get", server.BaseUrl() + c.path, "", "", "application/json");
    EXPECT_EQ(result.ok, c.ok) << c.path;
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_EQ(result.body, c.body) << c.path;
  }
  // The last case was /start, so /ok as the last recorded target shows that the client made a
  // second request to the redirect's destination.
  EXPECT_EQ(server.Requests().back().target, "/ok");
}

TEST(HttpRequestTest, ATransportFailureIsAFailureWithStatusZeroAndCurlsOwnText) {
  // The port was free a moment ago, so the connection is refused; curl's code 7 means it could not
  // connect.
  const HttpResult refused = HttpRequest("GET", "http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/x", "",
                                         "", "");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.body.find("curl: (7)"), std::string::npos) << refused.body;

  LoopbackHttpServer server(Answer);
  // The 300 ms limit has to end this call, as the server does not answer; curl's code 28 is its
  // time-out.
  const HttpResult silent =
      HttpRequest("GET", server.BaseUrl() + "/silent", "", "", "", {}, std::chrono::milliseconds(300));
  EXPECT_FALSE(silent.ok);
  EXPECT_EQ(silent.status, 0);
  EXPECT_NE(silent.body.find("curl: (28)"), std::string::npos) << silent.body;
}

TEST(HttpRequestTest, OnlyHttpAndHttpsAreSpoken) {
  testing::TempDir dir;
  const std::string secret = dir / "secret.txt";
  std::ofstream(secret) << "not for the network";
  // The file exists and can be read, so a client that let curl open file URLs would return its
  // text.
  const HttpResult result = HttpRequest("GET", "file://" + secret, "", "", "");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.body.find("not for the network"), std::string::npos);
}

TEST(HttpRequestTest, SendsTheBodyWithCrLfLineEndsAndTheHeadersAsGiven) {
  LoopbackHttpServer server(Answer);
  // The blank entry between the two headers must not stop the one after it from being sent.
  const HttpResult result = HttpRequest("post", server.BaseUrl() + "/send", "first\nsecond", "text/plain",
                                        "application/json", {"X-Api-Key: k1", "   ", "Authorization: Bearer t"});
  ASSERT_TRUE(result.ok);
  const RecordedRequest sent = server.Requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  // The 12 characters passed in become 15: the lone \n grows to CR LF, and the last line gets a CR
  // LF it did not have.
  EXPECT_EQ(sent.body, "first\r\nsecond\r\n");
  EXPECT_EQ(sent.Header("Content-Type"), "text/plain");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
  EXPECT_EQ(sent.Header("User-Agent"), "KestroSuite/1.2.0 (linux-x64)");
  EXPECT_EQ(sent.Header("X-Api-Key"), "k1");
  EXPECT_EQ(sent.Header("Authorization"), "Bearer t");
}

TEST(HttpRequestTest, GetAndAnEmptyPostCarryNoBodyAndNoContentType) {
  LoopbackHttpServer server(Answer);
  ASSERT_TRUE(HttpRequest("GET", server.BaseUrl() + "/a", "ignored", "application/json", "").ok);
  ASSERT_TRUE(HttpRequest("POST", server.BaseUrl() + "/b", "", "application/json", "").ok);
  for (const RecordedRequest& sent : server.Requests()) {
    EXPECT_EQ(sent.body, "") << sent.target;
    EXPECT_FALSE(sent.HasHeader("Content-Type")) << sent.target;
  }
  EXPECT_EQ(server.Requests().at(1).method, "POST");
}

TEST(HttpRequestTest, JsonRequestNeedsABodyInTheReply) {
  LoopbackHttpServer server(Answer);
  EXPECT_TRUE(JsonRequest("GET", server.BaseUrl() + "/ok", "").ok);
  EXPECT_FALSE(JsonRequest("GET", server.BaseUrl() + "/empty", "").ok);
  const JsonCallResult posted = JsonRequest("POST", server.BaseUrl() + "/x", R"({"a":1})");
  EXPECT_TRUE(posted.ok);
  EXPECT_EQ(server.Requests().back().Header("Content-Type"), "application/json");
  EXPECT_EQ(server.Requests().back().body, "{\"a\":1}\r\n");
}

TEST(CrLfBodyTest, EveryLineEndsInCrLf) {
  // A \r\n, a \n and a lone \r each count as one line end. A last line without an end gets one, so
  // "a\n\n" gives two line ends and not three, while an empty body stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"a\n\n", "a\r\n\r\n"},
  };
  for (const auto& [body, sent] : cases) EXPECT_EQ(CrLfBody(body), sent) << body;
}

TEST(DownloadFileTest, WritesTheFileOnlyWhenTheServerSendsIt) {
  LoopbackHttpServer server([](const RecordedRequest& request) -> CannedReply {
    // Building the string from a length keeps the zero byte, where the literal alone would stop.
    // The literal is split so that the E is not read as part of the hex escape.
    if (request.target == "/app.bin") return {200, std::string("\x7f" "ELF binary\0bytes", 16), "application/octet-stream"};
    return {404, "not here"};
  });
  testing::TempDir dir;
  const std::string target = dir / "kodiva_1.3.0_linux-x64.bin";

  ASSERT_FALSE(DownloadFile(server.BaseUrl() + "/nowhere", target));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a failed download leaves nothing behind";

  ASSERT_TRUE(DownloadFile(server.BaseUrl() + "/app.bin", target));
  EXPECT_EQ(testing::ReadText(target), std::string("\x7f" "ELF binary\0bytes", 16));
  // Only the target is in the folder, so no partial file stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  EXPECT_FALSE(DownloadFile("http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/x", target + ".2"));
  EXPECT_FALSE(std::filesystem::exists(target + ".2"));
}

}  // namespace
}  // namespace kodiva
