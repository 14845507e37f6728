// Starts the real executable, as a user would, on a temporary application folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>

#include "ledger/zidi_db.h"
#include "support/child_process.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::ChildProcess;
using testing::TempDir;

const std::string kExecutable = std::string(KODIVA_DIST_DIR) + "/kodiva";
const std::string kConsolePrefix = "[KestroCode] Local engine listening at ";

// Binding to port 0 lets the system pick an unused port. The probe closes on return, so the number
// is free but not reserved: use it soon.
std::uint16_t FreePort() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor probe(ioc, {boost::asio::ip::address_v4::any(), 0});
  return probe.local_endpoint().port();
}

TEST(ProcessTest, HeadlessServesCreatesItsDataFolderAndShutsDownCleanlyOnSigterm) {
  TempDir app;
  std::filesystem::create_directories(app.Path() / "ui");
  std::ofstream(app / "ui/index.html") << "<!DOCTYPE html><title>Kodiva</title>";
  // Makes sure the folder is missing beforehand, so that finding the database later proves the
  // program created it.
  ASSERT_FALSE(std::filesystem::exists(app.Path() / "data"));

  std::uint16_t port = FreePort();
  ChildProcess kodiva({kExecutable, "--headless", "--port", std::to_string(port), "--app-dir", app.Path().string()});
  ASSERT_TRUE(kodiva.Started());
  // The line is read before the first request because it announces that the server is listening.
  auto line = kodiva.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, kConsolePrefix + "http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(std::filesystem::exists(app.Path() / "data/kodiva.sqlite3"));
  EXPECT_EQ(testing::HttpCall(port, "GET", "/").status, 200);

  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
  // An absent or empty write-ahead log means that its content was moved into the database before
  // exit. This has to be checked before the database is reopened below, since opening it can
  // change the log.
  std::string wal = app / "data/kodiva.sqlite3-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  TZidiDB reopened(app / "data/kodiva.sqlite3");
  // Nothing was saved during the run, so this is the name a new database starts with.
  EXPECT_EQ(reopened.LoadSettings().propertyName, "Our Apartments / Zidi");
}

TEST(ProcessTest, ATakenPortMovesTheServerAndTheAnnouncedAddressToTheNextPort) {
  TempDir app;
  boost::asio::io_context ioc;
  // The acceptor stays open until the test ends, which keeps the port taken while the program
  // looks for one.
  boost::asio::ip::tcp::acceptor holder(ioc, {boost::asio::ip::address_v4::any(), 0});
  std::uint16_t taken = holder.local_endpoint().port();
  ChildProcess kodiva({kExecutable, "--server-only", "--port", std::to_string(taken), "--app-dir", app.Path().string()});
  auto line = kodiva.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, kConsolePrefix + "http://127.0.0.1:" + std::to_string(taken + 1) + "/");
  // The other tests stop the program with SIGTERM; Ctrl+C sends this signal and must end it just
  // as cleanly.
  kodiva.Signal(SIGINT);
  EXPECT_EQ(kodiva.Wait(), 0);
}

TEST(ProcessTest, AStartUpFailureSaysWhyOnOneLineAndExitsNonZero) {
  TempDir app;
  // A plain file with this name makes it impossible to create the data folder, which forces the
  // failure without changing any permissions.
  std::ofstream(app / "data") << "a file where the data folder belongs";
  ChildProcess kodiva({kExecutable, "--headless", "--port", std::to_string(FreePort()), "--app-dir",
                       app.Path().string()});
  int status = kodiva.Wait();
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
  std::string error = kodiva.ReadAllStderr();
  EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
  // Exactly one line break: the message ends its line and nothing, such as a stack trace, follows
  // it.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;

  // A port that is not a number is a usage error with its own status, 2. The process ends by
  // itself, so no signal is needed.
  ChildProcess badPort({kExecutable, "--headless", "--port", "http"});
  EXPECT_EQ(badPort.Wait(), 2);
}

TEST(ProcessTest, ARestartRequestIsAnsweredAndThenEndsTheProcessWithStatusZero) {
  TempDir app;
  std::uint16_t port = FreePort();
  ChildProcess kodiva({kExecutable, "--headless", "--port", std::to_string(port), "--app-dir", app.Path().string()});
  ASSERT_TRUE(kodiva.ReadLine());
  testing::HttpResult reply = testing::HttpCall(port, "POST", "/api/kestro/restart-update");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\"ok\":true,\"restarting\":true}");
  // No signal is sent: the request alone ends the process, and only after the full reply has
  // reached the client.
  EXPECT_EQ(kodiva.Wait(), 0);
}

TEST(ProcessTest, TheSuiteIsServedBesideTheLedger) {
  TempDir app;
  std::uint16_t port = FreePort();
  ChildProcess kodiva({kExecutable, "--headless", "--port", std::to_string(port), "--app-dir", app.Path().string()});
  ASSERT_TRUE(kodiva.ReadLine());
  // One process answers for both parts on the same port, so neither set of routes hides the other.
  EXPECT_EQ(testing::HttpCall(port, "GET", "/api/kestro/sync/ping").status, 200);
  EXPECT_EQ(testing::HttpCall(port, "GET", "/api/state").status, 200);
  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
}

}  // namespace
}  // namespace kodiva
