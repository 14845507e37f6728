// The HTTP server on its own, over real sockets: many clients, slow and large ones
// among them, must not keep the others from being answered.

#include "api/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <future>
#include <thread>

#include "support/http_client.h"

namespace kodiva {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using testing::ConnectFrom;
using testing::HttpCall;
using testing::ReadReply;

constexpr std::uint64_t kSmallBody = 1024;
constexpr std::uint64_t kLargeBody = 1024 * 1024;

class HttpServerTest : public ::testing::Test {
 protected:
  void Start(HttpLimits limits = {}) {
    server = std::make_unique<HttpServer>(
        [](const InboundRequest& request, HttpResponse& response) {
          response.body = request.path + " " + std::to_string(request.body.size());
          response.SetHeader("Connection", "close");  // as the routes set it; the server decides
        },
        [](const std::string& path) { return path == "/large" ? kLargeBody : kSmallBody; }, limits);
    port = server->Listen(0);
    running = std::async(std::launch::async, [this] { server->Run(); });
  }
  ~HttpServerTest() override {
    if (server) server->Stop();
  }

  // Sends text on a new connection from the address and returns the reply.
  testing::HttpResult Exchange(const std::string& text, const std::string& from = "127.0.0.1") {
    tcp::socket socket = ConnectFrom(ioc, port, from);
    beast::error_code ignored;  // a refused request may be answered before it is all sent
    asio::write(socket, asio::buffer(text), ignored);
    beast::flat_buffer buffer;
    return ReadReply(socket, buffer);
  }

  asio::io_context ioc;
  std::unique_ptr<HttpServer> server;
  std::uint16_t port = 0;
  std::future<void> running;
};

std::string Request(const std::string& path, const std::string& body = "", const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(HttpServerTest, IdleConnectionsFromManyClientsDoNotKeepOthersFromBeingAnswered) {
  Start();
  for (int idle : {64, 500}) {
    std::vector<tcp::socket> holders;
    for (int i = 0; i < idle; ++i)  // ten client machines, none of them sending a byte
      holders.push_back(ConnectFrom(ioc, port, "127.0.0." + std::to_string(2 + i % 10)));
    for (int call = 0; call < 5; ++call) {
      auto reply = HttpCall(port, "GET", "/page");
      EXPECT_EQ(reply.status, 200) << idle << " idle connections";
      EXPECT_EQ(reply.body, "/page 0");
    }
  }
}

TEST_F(HttpServerTest, OneAddressCannotTakeEveryConnection) {
  HttpLimits limits;
  limits.maxConnectionsPerAddress = 4;
  Start(limits);
  std::vector<tcp::socket> holders;
  for (int i = 0; i < 4; ++i) holders.push_back(ConnectFrom(ioc, port, "127.0.0.9"));
  auto refused = Exchange(Request("/page"), "127.0.0.9");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, R"({"ok":false,"error":"The server is busy. Please try again in a moment."})");
  EXPECT_EQ(Exchange(Request("/page")).status, 200);  // another client is still served

  holders.pop_back();
  int status = 0;
  for (int i = 0; i < 100 && (status = Exchange(Request("/page"), "127.0.0.9").status) != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(status, 200);  // the slot came back when its connection closed
}

TEST_F(HttpServerTest, ABrowserKeepsItsConnectionForTheNextRequest) {
  Start();
  tcp::socket socket = ConnectFrom(ioc, port);
  beast::flat_buffer buffer;
  for (int i = 0; i < 3; ++i) {
    asio::write(socket, asio::buffer(Request("/page", "abc")));
    auto reply = ReadReply(socket, buffer);
    EXPECT_EQ(reply.status, 200) << "request " << i << " on one connection";
    EXPECT_EQ(reply.body, "/page 3");
    EXPECT_EQ(reply.Header("Connection"), "");
  }
  // Two requests sent at once are answered in order.
  asio::write(socket, asio::buffer(Request("/one", "1") + Request("/two", "22")));
  EXPECT_EQ(ReadReply(socket, buffer).body, "/one 1");
  EXPECT_EQ(ReadReply(socket, buffer).body, "/two 2");

  // A client that says it closes gets "close" and the connection ends after the reply.
  asio::write(socket, asio::buffer(Request("/last", "", "Connection: close\r\n")));
  auto last = ReadReply(socket, buffer);
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.Header("Connection"), "close");
  EXPECT_EQ(ReadReply(socket, buffer).status, 0);
}

TEST_F(HttpServerTest, HeadersHaveATimeLimitWhileAMovingBodyMayTakeLonger) {
  HttpLimits limits;
  limits.headerTimeout = std::chrono::milliseconds(300);
  limits.keepAliveTimeout = std::chrono::milliseconds(300);
  limits.bodyStallTimeout = std::chrono::seconds(3);
  Start(limits);

  auto halfHeader = Exchange("GET /page HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_EQ(halfHeader.status, 408);
  EXPECT_EQ(Exchange("").status, 0);  // a connection that never spoke is closed without a word

  // The body trickles in for longer than the header limit, but never stalls.
  tcp::socket socket = ConnectFrom(ioc, port);
  const std::string body(10, 'x');
  asio::write(socket, asio::buffer(std::string("POST /page HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n")));
  for (char c : body) {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    asio::write(socket, asio::buffer(&c, 1));
  }
  beast::flat_buffer buffer;
  auto reply = ReadReply(socket, buffer);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "/page 10");
  EXPECT_EQ(ReadReply(socket, buffer).status, 0);  // then idle past the keep-alive limit: closed
}

TEST_F(HttpServerTest, EachPathHasItsOwnBodyLimit) {
  Start();
  std::string overSmall(kSmallBody + 1, 'x');
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {Request("/json", std::string(kSmallBody, 'x')), 200},
      {Request("/json", overSmall), 413},
      {Request("/large", overSmall), 200},
      {Request("/large", std::string(kLargeBody + 1, 'x')), 413},
      // Without a declared length the limit holds as the chunks arrive.
      {"POST /json HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n" + overSmall + "\r\n0\r\n\r\n",
       413},
      {"POST /json?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
  };
  for (const Case& c : cases) {
    auto reply = Exchange(c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 60);
    if (c.status == 413) {
      EXPECT_EQ(reply.body, R"({"ok":false,"error":"The request is too large."})");
    }
  }
}

TEST_F(HttpServerTest, BodiesInMemoryAtOnceAreCapped) {
  HttpLimits limits;
  limits.bodiesInFlightBytes = kLargeBody;
  Start(limits);
  const std::string body(kLargeBody * 3 / 4, 'x');
  // The first upload is under way; a second one that would pass the cap is turned away.
  tcp::socket first = ConnectFrom(ioc, port);
  std::string firstRequest = Request("/large", body);
  asio::write(first, asio::buffer(firstRequest.substr(0, firstRequest.size() - 10)));
  auto second = Exchange(Request("/large", body), "127.0.0.3");
  EXPECT_EQ(second.status, 503);
  EXPECT_EQ(Exchange(Request("/json", "small")).status, 200);  // small bodies still fit

  asio::write(first, asio::buffer(firstRequest.substr(firstRequest.size() - 10)));
  beast::flat_buffer buffer;
  EXPECT_EQ(ReadReply(first, buffer).body, "/large " + std::to_string(body.size()));
  EXPECT_EQ(Exchange(Request("/large", body), "127.0.0.3").status, 200);  // its share was given back

  // One body above the whole cap is still taken when it is alone (a backup restore).
  HttpLimits tight;
  tight.bodiesInFlightBytes = 16;
  server->Stop();
  running.get();
  Start(tight);
  EXPECT_EQ(Exchange(Request("/large", body)).status, 200);
}

TEST_F(HttpServerTest, WithoutWorkersEveryRequestIsAnswered503AndServingGoesOn) {
  HttpLimits limits;
  limits.workerThreads = 0;
  Start(limits);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exchange(Request("/page")).status, 503);
}

TEST_F(HttpServerTest, StopEndsIdleConnectionsAndReturns) {
  HttpLimits limits;
  limits.headerTimeout = std::chrono::minutes(10);  // only Stop can end these
  Start(limits);
  std::vector<tcp::socket> holders;
  for (int i = 0; i < 20; ++i) holders.push_back(ConnectFrom(ioc, port));
  asio::write(holders[0], asio::buffer(std::string("GET / HTTP/1.1\r\n")));  // half a header
  EXPECT_EQ(Exchange(Request("/page")).status, 200);
  server->Stop();
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  beast::flat_buffer buffer;
  EXPECT_EQ(ReadReply(holders[1], buffer).status, 0);  // closed by the server
}

}  // namespace
}  // namespace kodiva
