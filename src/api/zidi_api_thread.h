#pragma once
// TZidiApiThread runs the program's HTTP server on a thread of its own and is the one
// entry point of every request: the suite router first, then the two interface files,
// then the ledger routes one at a time under the request lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/http_server.h"
#include "api/routers.h"
#include "api/static_files.h"
#include "api/turn_lock.h"

namespace kodiva {

class TZidiDB;

class TZidiApiThread {
 public:
  // ledger may be null (no ledger routes: every "/api/…" path is unknown).
  TZidiApiThread(std::unique_ptr<LedgerRouter> ledger, std::string appDir, std::uint16_t port,
                 HttpLimits limits = {});
  ~TZidiApiThread();
  TZidiApiThread(const TZidiApiThread&) = delete;
  TZidiApiThread& operator=(const TZidiApiThread&) = delete;

  // Starts listening on the thread: up to 16 attempts from the preferred port upward.
  void Start();
  void StopServer();
  void WaitFor();
  std::uint16_t Port() const { return port_; }

  // The interface files; appDir + "ui/" unless set (an installed program reads them
  // from its install folder while its data lives elsewhere). Set before Start.
  void SetUiFolder(std::string uiDir);
  // The suite may replace the ledger's tables (a restore) and record confirmed payments in
  // the ledger, each under the request lock.
  void SetSuiteRouter(std::unique_ptr<SuiteRouter> suite);

  void HandleRequest(InboundRequest& request, HttpResponse& response);
  // The body limit the suite router, else the ledger router, declares for the path.
  std::uint64_t BodyLimitFor(const std::string& path) const;

  void ServeStaticFile(const std::string& path, const std::string& contentType, HttpResponse& response);

  static constexpr int kListenAttempts = 16;

 private:
  void Execute();
  void HandleLedgerRequest(InboundRequest& request, HttpResponse& response);

  std::unique_ptr<LedgerRouter> ledger_;
  std::unique_ptr<SuiteRouter> suite_;
  std::string appDir_;
  std::string uiDir_;
  std::atomic<std::uint16_t> port_;
  HttpLimits limits_;
  TurnLock requestLock_;
  std::vector<std::string> localAddresses_;
  StaticFiles staticFiles_;

  std::mutex serverMutex_;  // guards server_ between the thread body and StopServer
  std::unique_ptr<HttpServer> server_;
  bool stopRequested_ = false;
  std::thread thread_;
};

}  // namespace kodiva
