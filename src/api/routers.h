#pragma once
// The two routers the API thread hands requests to.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

// The ledger's JSON routes. Called under the request lock, one request at a time.
class LedgerRouter {
 public:
  virtual ~LedgerRouter() = default;
  // The application state document.
  virtual std::string StateJson() = 0;
  // The reply of the first route matching path (and body, for routes that need one);
  // nothing when no route matches. body is null when the request carried no JSON object.
  virtual std::optional<ordered_json> Route(const std::string& path, const ordered_json* body) = 0;
};

// The suite's routes, offered every request first.
struct SuiteReply {
  std::string contentType;
  std::string body;
  int status = 200;
  std::function<void()> afterSent;  // runs once the reply has been written (a restart ends the process)
};

class SuiteRouter {
 public:
  virtual ~SuiteRouter() = default;
  virtual bool HandleSuiteRequest(const std::string& method, const std::string& path, const std::string& query,
                                  const std::string& body, SuiteReply& reply) = 0;
};

}  // namespace kodiva
