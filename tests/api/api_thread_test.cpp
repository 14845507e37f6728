/*
 * Runs TZidiApiThread on a loopback port and checks what a client sees: replies, cache rules,
 * refusals, limits, time-outs, locking and shutdown. GatedRouter takes the ledger's place, so a
 * test can hold a request inside the router until it calls Open. Each test calls StartServer
 * before its first request, because that writes the page and font files and waits until the port
 * answers. Where the exact bytes sent matter, a test writes to a plain socket.
 */
#include "api/zidi_api_thread.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "platform/network.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::HttpCall;
using testing::Post;
using testing::TempDir;

// A ledger router that lets a test hold requests inside the lock and count who got in.
class GatedRouter : public LedgerRouter {
 public:
  std::shared_ptr<const std::string> StateJson() override { return std::make_shared<const std::string>(R"({"state":true})"); }
  // Each path stands for one outcome: an exception, a reply at once, or a wait for Open. An empty
  // optional means that the router has no answer, which the server turns into a 404; /api/slow
  // gives the same for a null body.
  std::optional<LedgerReply> Route(const std::string& path, ordered_json* body) override {
    if (path == "/api/boom") throw std::runtime_error("disk \"full\"\\ now\n");
    if (path == "/api/size") return ordered_json{{"ok", true}, {"bodyKeys", body ? body->size() : 0}};
    if (path != "/api/slow" || !body) return std::nullopt;
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    // The wait releases this mutex, so Open and Entered can run meanwhile, and a second request
    // would be counted too if the server let it in.
    changed.wait(lock, [this] { return open; });
    return ordered_json{{"ok", true}, {"n", (*body)["n"]}};
  }
  // "/api/size" stands for a route that takes backup uploads.
  std::uint64_t BodyLimit(const std::string& path) const override {
    return path == "/api/size" ? kBackupBodyBytes : kJsonBodyBytes;
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    // Held requests and WaitEntered share this condition variable, so all are woken. The gate then
    // stays open for later requests.
    changed.notify_all();
  }
  int Entered() {
    std::lock_guard lock(mutex);
    return entered;
  }
  // Gives up after 10 seconds and returns false, so a request that never arrives fails the test
  // instead of hanging it.
  bool WaitEntered(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= count; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool open = false;
};

class ApiThreadTest : public ::testing::Test {
 protected:
  void StartServer(HttpLimits limits = {}, std::uint16_t port = 0) {
    std::filesystem::create_directories(dir.Path() / "ui");
    std::ofstream(dir / "ui/index.html") << "<!DOCTYPE html><title>Kodiva</title>";
    // The length of 8 is given because the bytes contain zeros; without it the string would end at
    // the first one and be empty.
    std::ofstream(dir / "ui/fontawesome.ttf", std::ios::binary) << std::string("\0\1\0\0font", 8);
    auto routerOwner = std::make_unique<GatedRouter>();
    router = routerOwner.get();
    api = std::make_unique<TZidiApiThread>(std::move(routerOwner), dir.Path().string(), port, limits);
    api->Start();
    // A non-zero port is expected to be taken already: connecting to it would reach its other
    // holder, so the loop also waits for Port() to differ. With a free port it would use up its 5
    // seconds.
    for (int i = 0; i < 500 && (api->Port() == 0 || api->Port() == port || !CanConnect(api->Port())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(CanConnect(api->Port()));
  }
  std::uint16_t Port() { return api->Port(); }

  TempDir dir;
  GatedRouter* router = nullptr;
  std::unique_ptr<TZidiApiThread> api;
};

TEST_F(ApiThreadTest, ServesThePageAndTheFontWithTheirCacheRules) {
  StartServer();
  auto page = HttpCall(Port(), "GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!DOCTYPE html><title>Kodiva</title>");
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(page.Header("Connection"), "close");

  auto font = HttpCall(Port(), "GET", "/fonts/fontawesome.ttf");
  EXPECT_EQ(font.status, 200);
  EXPECT_EQ(font.body, std::string("\0\1\0\0font", 8));
  EXPECT_EQ(font.Header("Content-Type"), "font/ttf");
  // 86400 seconds are one day: the font may be reused that long, whereas no-cache makes a browser
  // ask again before it reuses the page.
  EXPECT_EQ(font.Header("Cache-Control"), "public, max-age=86400");

  std::filesystem::remove(dir / "ui/fontawesome.ttf");
  auto missing = HttpCall(Port(), "GET", "/fonts/fontawesome.ttf");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "Not found");
}

// The page is kept in memory, but an edited file is served at once: a new size or a new
// modification time has it read again.
TEST_F(ApiThreadTest, ThePageIsReadAgainWhenItsFileChanges) {
  StartServer();
  const std::filesystem::path page = dir / "ui/index.html";
  EXPECT_EQ(HttpCall(Port(), "GET", "/").body, "<!DOCTYPE html><title>Kodiva</title>");
  EXPECT_EQ(HttpCall(Port(), "GET", "/").body, "<!DOCTYPE html><title>Kodiva</title>");

  // Two characters longer, so the size alone gives the change away even if both writes get the
  // same time.
  std::ofstream(page, std::ios::trunc) << "<!DOCTYPE html><title>Kodiva 2</title>";
  EXPECT_EQ(HttpCall(Port(), "GET", "/").body, "<!DOCTYPE html><title>Kodiva 2</title>");

  auto stamp = std::filesystem::last_write_time(page);
  std::ofstream(page, std::ios::trunc) << "<!DOCTYPE html><title>Kodiva 3</title>";  // the same size
  // Set explicitly, since two quick writes can share a time stamp on a coarse clock and the size
  // is equal here.
  std::filesystem::last_write_time(page, stamp + std::chrono::seconds(2));
  EXPECT_EQ(HttpCall(Port(), "GET", "/").body, "<!DOCTYPE html><title>Kodiva 3</title>");

  // A vanished file must not be answered from memory, and a new one is picked up without a
  // restart.
  std::filesystem::remove(page);
  EXPECT_EQ(HttpCall(Port(), "GET", "/").status, 404);
  std::ofstream(page) << "back";
  EXPECT_EQ(HttpCall(Port(), "GET", "/").body, "back");
}

// The gate stays shut here, so a /api/slow request with a usable body would be held. The 404 shows
// that an empty body, blank text, broken JSON and an array all count as no body. Paths are
// case-sensitive, and /index.html is not another name for /.
TEST_F(ApiThreadTest, UnknownPathsAndMissingBodiesGetTheUnknownRequestEnvelope) {
  StartServer();
  const std::string unknown = R"({"ok":false,"error":"Unknown request."})";
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  } cases[] = {{"GET", "/index.html", ""},       {"GET", "/api/nothing", ""},   {"POST", "/api/slow", ""},
               {"POST", "/api/slow", "[]"},      {"POST", "/api/slow", "{bad"}, {"POST", "/API/STATE", ""},
               {"POST", "/api/slow", "  \n "}};
  for (const Case& c : cases) {
    auto reply = HttpCall(Port(), c.method, c.path, c.body);
    EXPECT_EQ(reply.status, 404) << c.path << " " << c.body;
    EXPECT_EQ(reply.body, unknown) << c.path << " " << c.body;
    EXPECT_EQ(reply.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply.Header("Cache-Control"), "no-cache");
  }
  EXPECT_EQ(HttpCall(Port(), "DELETE", "/api/state").body, R"({"state":true})");  // the method is not examined
}

TEST_F(ApiThreadTest, ARaisedErrorIsAnsweredWithTheEscapedEnvelopeAndTheServerGoesOn) {
  StartServer();
  auto reply = HttpCall(Port(), "GET", "/api/boom");
  EXPECT_EQ(reply.status, 500);
  // The raw string compares the escapes as sent, two characters each; the next check decodes them
  // back to the exception's text.
  EXPECT_EQ(reply.body, R"({"ok":false,"error":"Request error: disk \"full\"\\ now\n"})");
  EXPECT_TRUE(ordered_json::parse(reply.body)["error"] == "Request error: disk \"full\"\\ now\n");
  // The lock was released: another ledger request gets through.
  EXPECT_EQ(HttpCall(Port(), "GET", "/api/state").status, 200);
}

TEST_F(ApiThreadTest, CrossSiteRequestsAreRefused) {
  StartServer();
  auto foreign = HttpCall(Port(), "POST", "/api/size", "{}", {{"Origin", "http://evil.example"}});
  EXPECT_EQ(foreign.status, 403);
  auto parsed = ordered_json::parse(foreign.body);
  EXPECT_EQ(parsed["ok"], false);
  EXPECT_FALSE(parsed["error"].get<std::string>().empty());
  // A foreign Host is refused even for the page and without an Origin, as happens when another
  // site's name is pointed at this machine.
  EXPECT_EQ(HttpCall(Port(), "GET", "/", "", {{"Host", "evil.example"}}).status, 403);

  std::string own = "http://127.0.0.1:" + std::to_string(Port());
  EXPECT_EQ(HttpCall(Port(), "POST", "/api/size", "{}", {{"Origin", own}}).status, 200);
}

// Browsers send no Origin with a plain GET such as one for an image, so Sec-Fetch-Site is what
// tells these requests apart.
TEST_F(ApiThreadTest, RequestsFromOtherSitesWithoutAnOriginAreRefusedByTheirFetchSite) {
  StartServer();
  const std::string refusal =
      R"({"ok":false,"error":"This request came from another website and was refused. Open Kodiva from its own address."})";
  auto image = HttpCall(Port(), "GET", "/api/state", "", {{"Sec-Fetch-Site", "cross-site"}});
  EXPECT_EQ(image.status, 403);
  EXPECT_EQ(image.body, refusal);
  EXPECT_EQ(HttpCall(Port(), "GET", "/api/state", "", {{"Sec-Fetch-Site", "same-origin"}}).status, 200);
  EXPECT_EQ(HttpCall(Port(), "GET", "/", "", {{"Sec-Fetch-Site", "cross-site"}}).status, 200);  // a link to the page
}

// The foreign value comes second in each pair, so a server that read just the first would miss it.
TEST_F(ApiThreadTest, AHostOrOriginNamedTwiceIsRefused) {
  StartServer();
  struct Case {
    const char* headers;
  } cases[] = {{"Host: 127.0.0.1\r\nHost: evil.example\r\n"},
               {"Host: 127.0.0.1\r\nOrigin: http://127.0.0.1\r\nOrigin: http://evil.example\r\n"}};
  for (const Case& c : cases) {
    boost::asio::io_context ioc;
    auto socket = testing::ConnectFrom(ioc, Port());
    boost::asio::write(socket, boost::asio::buffer("GET /api/state HTTP/1.1\r\n" + std::string(c.headers) + "\r\n"));
    boost::beast::flat_buffer buffer;
    auto reply = testing::ReadReply(socket, buffer);
    EXPECT_EQ(reply.status, 400) << c.headers;
    EXPECT_EQ(ordered_json::parse(reply.body)["ok"], false);
  }
}

TEST_F(ApiThreadTest, DeeplyNestedJsonIsRefusedBeforeItIsBuilt) {
  StartServer();
  const std::string tooDeep = R"({"ok":false,"error":"The request is nested too deeply to be read."})";
  // A value nested 90,000 deep followed by a second key once overflowed the stack.
  std::string deep = "{\"a\":" + std::string(90000, '[') + std::string(90000, ']') + ",\"n\":1}";
  // The text is 180,012 characters long, which is within the body limit, so it is the depth that
  // gives 400.
  auto refused = Post(Port(), "/api/slow", deep);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, tooDeep);
  EXPECT_EQ(router->Entered(), 0);
  // Far deeper than the JSON routes' body limit: refused before it is read.
  EXPECT_EQ(Post(Port(), "/api/slow", std::string(16u << 20, '[')).status, 413);
  EXPECT_EQ(HttpCall(Port(), "GET", "/api/state").status, 200);  // still serving
}

TEST_F(ApiThreadTest, BodiesUpToTheUploadSizeAreTakenAndLargerOnesRefused) {
  StartServer();
  // 129u << 20 is 135,266,304 characters, all in one value, so the router must see exactly one
  // key.
  std::string big = "{\"blob\":\"" + std::string(129u << 20, 'x') + "\"}";  // a large restore upload
  auto taken = Post(Port(), "/api/size", big);
  EXPECT_EQ(taken.status, 200);
  EXPECT_EQ(ordered_json::parse(taken.body)["bodyKeys"], 1);

  // A declared length far above the limit is refused before the body is read.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket(ioc);
  socket.connect({boost::asio::ip::address_v4::loopback(), Port()});
  // Promises 1 GiB but sends none of it, so a server that waited for the body would not answer.
  std::string head = "POST /api/size HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(head));
  boost::asio::streambuf reply;
  boost::system::error_code ec;
  // The read may go past the line end, hence the cut below to the 12 characters of "HTTP/1.1 413".
  boost::asio::read_until(socket, reply, "\r\n", ec);
  std::string statusLine{std::istreambuf_iterator<char>(&reply), {}};
  EXPECT_EQ(statusLine.substr(0, 12), "HTTP/1.1 413");
}

TEST_F(ApiThreadTest, SlowClientsAndTooManyConnectionsAreAnsweredNotHeld) {
  HttpLimits limits;
  // Short enough to wait for, yet longer than the 50 ms pause below, so that the slow client still
  // holds the slot when the second request comes.
  limits.headerTimeout = std::chrono::milliseconds(300);
  limits.maxConnections = 1;
  StartServer(limits);
  // Let the start-up probe's connection finish so that the one slot is free.
  for (int i = 0; i < 100 && HttpCall(Port(), "GET", "/").status != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket slow(ioc);
  slow.connect({boost::asio::ip::address_v4::loopback(), Port()});
  boost::asio::write(slow, boost::asio::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\n")));  // never finished
  // While the slow client holds the only connection slot, the next one is turned away.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(HttpCall(Port(), "GET", "/").status, 503);

  boost::asio::streambuf reply;
  boost::system::error_code ec;
  boost::asio::read_until(slow, reply, "\r\n", ec);
  std::string statusLine{std::istreambuf_iterator<char>(&reply), {}};
  EXPECT_EQ(statusLine.substr(0, 12), "HTTP/1.1 408");
  // The slot is free again.
  int status = 0;
  for (int i = 0; i < 100 && (status = HttpCall(Port(), "GET", "/").status) != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(status, 200);
}

TEST_F(ApiThreadTest, LedgerRequestsTakeTurnsWhileStaticFilesAreServed) {
  StartServer();
  auto first = std::async(std::launch::async, [&] { return Post(Port(), "/api/slow", R"({"n":1})"); });
  // The first request must be inside before the second is sent; otherwise either could take the
  // lock.
  ASSERT_TRUE(router->WaitEntered(1));
  auto second = std::async(std::launch::async, [&] { return Post(Port(), "/api/slow", R"({"n":2})"); });

  // The page is served while a ledger request holds the lock...
  EXPECT_EQ(HttpCall(Port(), "GET", "/").status, 200);
  // ...and the second ledger request has not entered the ledger.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The router's own mutex is free during the wait, so it is the server's lock that keeps the
  // count at 1.
  EXPECT_EQ(router->Entered(), 1);

  router->Open();
  EXPECT_EQ(ordered_json::parse(first.get().body)["n"], 1);
  EXPECT_EQ(ordered_json::parse(second.get().body)["n"], 2);
  EXPECT_EQ(router->Entered(), 2);
}

TEST_F(ApiThreadTest, ATakenPortMovesTheServerToTheNextOne) {
  boost::asio::io_context ioc;
  // Port 0 has the system pick a free port; the acceptor listens on it for the whole test, so the
  // server has to move on.
  boost::asio::ip::tcp::acceptor holder(ioc, {boost::asio::ip::address_v4::any(), 0});
  std::uint16_t taken = holder.local_endpoint().port();
  StartServer({}, taken);
  // The next port up, unless a test running beside this one has just taken that one too.
  EXPECT_GT(Port(), taken);
  EXPECT_LE(Port(), taken + 4);
  EXPECT_EQ(HttpCall(Port(), "GET", "/").status, 200);
}

TEST_F(ApiThreadTest, StoppingEndsTheThreadEvenWithAnIdleClientConnected) {
  StartServer();
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket idle(ioc);
  idle.connect({boost::asio::ip::address_v4::loopback(), Port()});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // StopServer asks for the end and WaitFor waits for it, so they must come in this order.
  api->StopServer();
  api->WaitFor();  // must not wait for the idle client's read time-out
  EXPECT_FALSE(CanConnect(Port()));
}

}  // namespace
}  // namespace kodiva
