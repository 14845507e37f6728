// A program this one starts (the browser opener, later printers and notifiers) gets
// nothing of the server: no socket, no blocked or ignored signals.

#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <boost/asio.hpp>
#include <cstdlib>
#include <fstream>
#include <future>

#include "api/http_server.h"
#include "support/fake_program.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

// Both ways of starting a program: waiting for its output, and detached (the browser opener).
TEST(ProcessIsolationTest, TheChildHoldsNoSocketOfTheServerAndDefaultSignals) {
  testing::TempDir bin;
  testing::FakePrograms fakes(bin.Path());
  // Writes what the programs it runs inherited (their own descriptors and signals, not the
  // shell's, which blocks signals around its forks) to the file named by its argument.
  fakes.Add("kodiva-fd-lister",
            "{ ls -l /proc/self/fd; grep -E '^Sig(Blk|Ign)' /proc/self/status; } > \"$1.part\"\nmv \"$1.part\" \"$1\"");

  // A listening server with a client connected and a request being answered.
  HttpServer server([](const InboundRequest&, HttpResponse& response) { response.body = "ok"; },
                    [](const std::string&) { return std::uint64_t{1024}; });
  std::uint16_t port = server.Listen(0);
  auto running = std::async(std::launch::async, [&] { server.Run(); });
  boost::asio::io_context ioc;
  auto client = testing::ConnectFrom(ioc, port);
  EXPECT_EQ(testing::HttpCall(port, "GET", "/").status, 200);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);  // as the program itself does
  std::string captured = bin / "captured", detached = bin / "detached";
  ProcessResult result = RunProcessCapture({"kodiva-fd-lister", captured}, 10000);
  EXPECT_TRUE(LaunchDetached({"kodiva-fd-lister", detached}));
  std::optional<std::string> detachedHeld = testing::AwaitFile(detached);
  sigaction(SIGPIPE, &previous, nullptr);
  server.Stop();
  running.get();

  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  ASSERT_TRUE(detachedHeld);
  for (const std::string& held : {testing::ReadText(captured), *detachedHeld}) {
    EXPECT_EQ(held.find("socket:"), std::string::npos) << held;
    EXPECT_NE(held.find("SigBlk:\t0000000000000000"), std::string::npos) << held;
    std::size_t ignored = held.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << held;
    // Signals 1 to 31 (above them are the C library's own, which it manages itself).
    EXPECT_EQ(std::stoull(held.substr(ignored + 8, 16), nullptr, 16) & 0x7fffffffull, 0u) << held;
  }
}

}  // namespace
}  // namespace kodiva
