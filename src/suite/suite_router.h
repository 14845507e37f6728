#pragma once
// The suite router: offered every request before the ledger. It serves the shell assets,
// passes every "/api/" request through the access gate, and answers every "/api/kestro/"
// path from its route table (404 when no row matches).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/routers.h"
#include "common/query_param.h"
#include "suite/kestro_manager.h"
#include "suite/updates/update_script.h"

namespace kodiva {

// What a suite route handler receives.
struct SuiteCall {
  TKestroManager& manager;
  const std::string& method;
  const std::string& query;  // raw, without "?"
  const ordered_json& body;  // the request's JSON object; {} for anything else, and for routes without a body
  const ConfirmedPaymentRecorder& recordPayment;  // empty when no ledger is attached
};

using SuiteHandler = SuiteReply (*)(const SuiteCall&);

struct SuiteRoute {
  const char* method;
  const char* path;
  bool readsBody;
  SuiteHandler handle;
};

// Every "/api/kestro/" route, in the order they are tried.
const std::vector<SuiteRoute>& SuiteRoutes();

class TKestroSuiteRouter : public SuiteRouter {
 public:
  explicit TKestroSuiteRouter(std::unique_ptr<TKestroManager> manager);
  // Starts a pending update, then frees the manager (which waits for its threads).
  ~TKestroSuiteRouter() override;

  bool HandleSuiteRequest(const std::string& method, const std::string& path, const std::string& query,
                          const std::string& body, SuiteReply& reply) override;
  std::optional<std::uint64_t> BodyLimit(const std::string& path) const override;
  void SetLedgerExclusive(LedgerExclusive exclusive) override;
  void Listening(std::uint16_t port) override { manager_->SetServedPort(port); }

  void SetConfirmedPaymentRecorder(ConfirmedPaymentRecorder recorder) override { recordPayment_ = std::move(recorder); }

  TKestroManager& Manager() { return *manager_; }

 private:
  std::unique_ptr<TKestroManager> manager_;
  ConfirmedPaymentRecorder recordPayment_;
};

// The steps of the sync cycle: the ticket pass first, the update check (for target) last.
void PlugSyncSteps(TKestroManager& manager, TUpdateTarget target);

// The suite as the program runs it: the manager for this application folder and port,
// with its sync steps plugged in and its first sync cycle on the way.
std::unique_ptr<TKestroSuiteRouter> MakeKestroSuite(const std::string& appDir, const std::string& uiDir,
                                                    std::uint16_t port, TUpdateTarget updateTarget);

}  // namespace kodiva
