#pragma once
// What the HTTP server hands to a request handler and what the handler fills in.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kodiva {

struct InboundRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after '?', without it
  std::string body;
  std::multimap<std::string, std::string> headers;  // names in lower case, repeats kept

  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  std::size_t HeaderCount(const std::string& lowerName) const { return headers.count(lowerName); }
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sent instead of body when set: a document kept in memory goes out without a copy.
  std::shared_ptr<const std::string> sharedBody;
  std::function<void()> afterSent;  // run by the server once the reply has been written

  std::size_t BodySize() const { return sharedBody ? sharedBody->size() : body.size(); }

  void SetHeader(const std::string& name, const std::string& value) {
    for (auto& header : headers)
      if (header.first == name) {
        header.second = value;
        return;
      }
    headers.emplace_back(name, value);
  }
};

}  // namespace kodiva
