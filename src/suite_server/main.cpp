// kestro-suite-server: the suite server Kodiva's update checks, support tickets and error
// reports talk to, for anyone who wants to run their own. See ServerRoutes() for what it answers.

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "api/http_server.h"
#include "suite_server/messages.h"
#include "suite_server/request_log.h"
#include "suite_server/server_command_line.h"
#include "suite_server/server_routes.h"
#include "suite_server/suite_store.h"
#include "suite_server/utc_time.h"

namespace {

using namespace kodiva;
using namespace kodiva::suite_host;

int Publish(TSuiteStore& store, const TPublishRequest& p) {
  // With the error_code overload a path that cannot be examined is reported below as not a file
  // instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p.file, ec)) {
    std::cerr << "kestro-suite-server: not a file: " << p.file << std::endl;
    return 1;
  }
  TRelease release = store.PublishRelease(p.appSlug, p.os, p.version, p.file, p.notes);
  std::cout << "Published " << release.appSlug << " " << release.version << " for " << release.os << ": "
            << release.sizeBytes << " bytes, sha256 " << release.sha256 << std::endl;
  return 0;
}

// Runs until SIGTERM or SIGINT arrives. The order matters: block the signals, open the port, start
// the serving thread, wait, then stop and join.
int Serve(TSuiteStore& store, const TServerConfig& config) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts: only sigwait sees them
  // Writing to a connection the client has closed could otherwise end the whole process.
  signal(SIGPIPE, SIG_IGN);

  // Declared before server and so destroyed after it, because the handler below holds it by
  // reference.
  std::mutex logMutex;
  HttpServer server(
      [&](const InboundRequest& request, HttpResponse& response) {
        auto start = std::chrono::steady_clock::now();
        HandleServerRequest(store, config, request, response);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Taken only once the request has been handled: requests do not wait for each other's
        // work, and their log lines do not mix.
        std::lock_guard guard(logMutex);
        std::cerr << RequestLogLine(UtcNowText(kUtcTimestamp), request, response, took) << std::endl;
      },
      ServerBodyLimit);
  // Done before the thread exists, so an exception here can travel to main and be reported.
  // Unwinding past a joinable std::thread would call std::terminate.
  std::uint16_t port = server.Listen(config.port);
  std::cout << "kestro-suite-server listening on port " << port << " (data: " << store.DataDir() << ")"
            << std::endl;
  std::thread serving([&server] { server.Run(); });
  int received = 0;
  // A signal that arrived since the mask was set has stayed pending, and is picked up here at
  // once.
  sigwait(&stopSignals, &received);
  server.Stop();
  // The thread uses server, which is destroyed on return, so it has to finish first.
  serving.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TServerCommandLine line = ParseServerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // A faulty command line ends with 2, before the data folder is touched; a command that fails
  // ends with 1.
  if (!line.error.empty()) {
    std::cerr << "kestro-suite-server: " << line.error << "\n" << msg::kUsage;
    return 2;
  }
  try {
    TSuiteStore store(line.config.dataDir);
    switch (line.command) {
      case ServerCommand::Publish:
        return Publish(store, line.publish);
      case ServerCommand::ListTickets:
        std::cout << store.ListTickets().dump(2) << std::endl;
        return 0;
      case ServerCommand::ListErrorReports:
        std::cout << store.ListErrorReports().dump(2) << std::endl;
        return 0;
      case ServerCommand::Serve:
        return Serve(store, line.config);
    }
  } catch (const std::exception& error) {
    std::cerr << "kestro-suite-server: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
