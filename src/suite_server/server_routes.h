#pragma once
// The suite server's routes as data: method, path pattern ("{name}" matches one path
// segment), the largest body the route takes, and its handler.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/http_types.h"
#include "suite_server/suite_store.h"

namespace kodiva::suite_host {

struct TServerConfig {
  std::uint16_t port = 8787;
  std::string dataDir = "suite-data";
  // The address clients reach this server at, used in download links ("https://suite.example.org").
  // Empty: taken from each request's Host header, and its X-Forwarded-Proto behind a proxy.
  std::string publicUrl;
};

struct TServerCall {
  const InboundRequest& request;
  const std::map<std::string, std::string>& params;  // the pattern's "{name}" segments
  TSuiteStore& store;
  const TServerConfig& config;
};

using TServerHandler = void (*)(const TServerCall&, HttpResponse&);

struct TServerRoute {
  const char* method;
  const char* pattern;
  std::uint64_t bodyLimit;
  TServerHandler handle;
};

inline constexpr std::uint64_t kNoBodyLimit = 4 * 1024;         // routes that read no body
inline constexpr std::uint64_t kMessageBodyLimit = 64 * 1024;   // tickets and error reports
inline constexpr std::uint64_t kRoomStateBodyLimit = 32ull * 1024 * 1024;  // a pushed state document
inline constexpr std::uint64_t kVaultUploadBodyLimit = 224ull * 1024 * 1024;  // a backup of up to about 160 MiB in Base64

const std::vector<TServerRoute>& ServerRoutes();

// The route for the request, JSON refusals for everything else (400, 404, 405, 422, 500).
void HandleServerRequest(TSuiteStore& store, const TServerConfig& config, const InboundRequest& request,
                         HttpResponse& response);
// The body limit of the route at path; kNoBodyLimit for paths no route has.
std::uint64_t ServerBodyLimit(const std::string& path);

// The path's "{name}" values when it matches the pattern segment by segment.
bool MatchPattern(const std::string& pattern, const std::string& path, std::map<std::string, std::string>& params);

}  // namespace kodiva::suite_host
