/*
 * Pins down the start-up helpers: reading a port from a url, choosing head-less mode, finding the
 * running server and parsing the command line. The first two and the last are tables or plain
 * calls on text; the server search needs a real listening socket on the loopback address.
 */
#include "app/desktop_shell.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "app/command_line.h"

namespace kodiva {
namespace {

// Spaces around the number are accepted, as in ": 81 /", but 0, 65536 and half-numeric text such
// as "12ab" give the fallback 19000.
TEST(DesktopShellTest, ParsePortReadsThePortOrFallsBack) {
  struct Case {
    const char* url;
    std::uint16_t port;
  } cases[] = {
      {"http://127.0.0.1:18965/", 18965}, {"http://127.0.0.1:18966", 18966}, {"127.0.0.1:80/x", 80},
      {"http://127.0.0.1/", 19000},       {"http://host: 81 /", 81},         {"http://h:0/", 19000},
      {"http://h:65536/", 19000},         {"http://h:abc/", 19000},          {"http://h:12ab/", 19000},
      {"", 19000},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePort(c.url, 19000), c.port) << c.url;
}

// Switches match whatever their case or surrounding spaces, yet as whole words: "--headlessx" does
// not count. Of the variable's tested values, "1" alone switches the mode on.
TEST(DesktopShellTest, HeadlessSwitchesAndVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;
    bool headless;
  } cases[] = {
      {{"--headless"}, nullptr, true},
      {{"  --HEADLESS-Server "}, nullptr, true},
      {{"--port", "1", "--Server-Only"}, nullptr, true},
      {{}, "1", true},
      {{}, "true", false},
      {{}, "0", false},
      {{"--headlessx"}, nullptr, false},
      {{}, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsHeadless(c.args, c.variable), c.headless)
        << (c.args.empty() ? "" : c.args.back()) << " / " << (c.variable ? c.variable : "unset");
}

TEST(DesktopShellTest, WaitForServerFindsTheServerOnAFollowingPort) {
  boost::asio::io_context ioc;
  // Port 0 lets the system pick a free port, so the listener cannot clash with another program.
  boost::asio::ip::tcp::acceptor listener(ioc, {boost::asio::ip::address_v4::loopback(), 0});
  std::uint16_t port = listener.local_endpoint().port();
  // The search starts three ports too low and has to step up to the listener.
  EXPECT_EQ(WaitForServer(LocalUrl(port - 3), 2000), LocalUrl(port));
  listener.close();
  // Nothing answers: the url comes back as given.
  EXPECT_EQ(WaitForServer("http://127.0.0.1:" + std::to_string(port) + "/x", 100),
            "http://127.0.0.1:" + std::to_string(port) + "/x");
}

TEST(CommandLineTest, OptionsAndTheirErrors) {
  CommandLine line = ParseCommandLine({"--headless", "--port", "19001", "--app-dir", "/srv/kodiva"});
  EXPECT_TRUE(line.error.empty());
  EXPECT_EQ(line.port, 19001);
  EXPECT_EQ(line.appDir, "/srv/kodiva");
  EXPECT_EQ(ParseCommandLine({}).port, kPreferredPort);
  for (auto bad : std::vector<std::vector<std::string>>{{"--port"}, {"--port", "0"}, {"--port", "70000"},
                                                         {"--port", "12x"}, {"--app-dir"}})
    EXPECT_FALSE(ParseCommandLine(bad).error.empty()) << bad.back();
}

}  // namespace
}  // namespace kodiva
