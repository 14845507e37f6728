/*
 * Picks one handler for each request by walking a fixed table from the top until a pattern and a
 * method both fit. The same table and matcher also tell how large a body a path may carry, so
 * limits and dispatch cannot drift apart. What a handler throws as a standard exception ends here
 * as a JSON refusal.
 */
#include "suite_server/server_routes.h"

#include <iostream>

#include "api/json_reply.h"
#include "suite_server/field_rules.h"
#include "suite_server/handlers.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

// Empty pieces are kept: "/health" splits into "" and "health", while "/health/" adds a second ""
// at the end. A trailing slash therefore changes the count, and the path no longer matches.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

void Refuse(const std::string& message, int status, HttpResponse& response) {
  SendJson(DumpJson(RefusalJson(message)), status, response);
}

}  // namespace

// No path fits two of these patterns, so ServerBodyLimit can choose by path alone. If a pattern
// gets a second row for another method, the limit of the upper row applies to both.
const std::vector<TServerRoute>& ServerRoutes() {
  static const std::vector<TServerRoute> routes = {
      {"GET", "/health", kNoBodyLimit, Health},
      {"GET", "/api/suite/{app}/update-manifest", kNoBodyLimit, UpdateManifest},
      {"GET", "/api/suite/{app}/download/{os}/{version}", kNoBodyLimit, DownloadRelease},
      {"POST", "/api/suite/support-ticket", kMessageBodyLimit, SupportTicket},
      {"POST", "/api/suite/error-report", kMessageBodyLimit, ErrorReport},
      {"POST", "/api/suite/{app}/cloud-backup/upload", kVaultUploadBodyLimit, VaultUpload},
      {"POST", "/api/suite/{app}/cloud-backup/status", kMessageBodyLimit, VaultList},
      {"POST", "/api/suite/{app}/cloud-backup/download/{id}", kMessageBodyLimit, VaultDownload},
      {"POST", "/api/suite/{app}/cloud-backup/delete/{id}", kMessageBodyLimit, VaultDelete},
      {"POST", "/api/suite/{app}/cloud-sync/push", kRoomStateBodyLimit, TeamRoomPush},
      {"POST", "/api/suite/{app}/rooms/{code}/open", kMessageBodyLimit, TeamRoomOpen},
      {"POST", "/api/suite/{app}/rooms/{code}/queue", kMessageBodyLimit, TeamRoomQueue},
      {"GET", "/rooms/assets/room.js", kNoBodyLimit, TeamRoomScript},
      {"GET", "/rooms/assets/room.css", kNoBodyLimit, TeamRoomStyle},
      {"GET", "/rooms/{code}", kNoBodyLimit, TeamRoomPage},
  };
  return routes;
}

bool MatchPattern(const std::string& pattern, const std::string& path, std::map<std::string, std::string>& params) {
  std::vector<std::string> want = Segments(pattern);
  std::vector<std::string> have = Segments(path);
  if (want.size() != have.size()) return false;
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string& w = want[i];
    // The size test makes a bare "{}" literal text, since it has no name to store a value under.
    if (w.size() > 2 && w.front() == '{' && w.back() == '}') {
      // "/rooms/" has as many segments as "/rooms/{code}", so only this test keeps an empty code
      // from reaching the handler.
      if (have[i].empty()) return false;
      found[w.substr(1, w.size() - 2)] = have[i];
    } else if (w != have[i]) {
      return false;
    }
  }
  // Assigned only after every segment has matched, so a failed match leaves the caller's map as it
  // was.
  params = std::move(found);
  return true;
}

std::uint64_t ServerBodyLimit(const std::string& path) {
  std::map<std::string, std::string> ignored;
  for (const TServerRoute& route : ServerRoutes())
    if (MatchPattern(route.pattern, path, ignored)) return route.bodyLimit;
  return kNoBodyLimit;
}

void HandleServerRequest(TSuiteStore& store, const TServerConfig& config, const InboundRequest& request,
                         HttpResponse& response) {
  bool pathKnown = false;
  for (const TServerRoute& route : ServerRoutes()) {
    std::map<std::string, std::string> params;
    if (!MatchPattern(route.pattern, request.path, params)) continue;
    pathKnown = true;
    // The search goes on because a later row may take the same path with this method; pathKnown
    // then separates 405 from 404.
    if (request.method != route.method) continue;
    try {
      route.handle(TServerCall{request, params, store, config}, response);
    } catch (const TInvalidInput& invalid) {
      Refuse(invalid.what(), invalid.Status(), response);
    } catch (const std::exception& error) {
      // The details go to the server's error output; the client gets only a fixed message.
      std::cerr << "error: " << request.method << " " << request.path << ": " << error.what() << std::endl;
      Refuse(msg::kStoreFailed, 500, response);
    }
    return;
  }
  if (pathKnown) {
    Refuse(msg::kWrongMethod, 405, response);
    return;
  }
  Refuse(msg::kUnknownPath, 404, response);
}

}  // namespace kodiva::suite_host
