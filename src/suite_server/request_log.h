#pragma once
// One line per request on the server's standard error.

#include <chrono>
#include <string>

#include "api/http_types.h"

namespace kodiva::suite_host {

// "2026-12-13T19:30:00Z 203.0.113.9 GET /api/suite/support-ticket 200 48B 3ms": the client
// as a proxy names it in X-Forwarded-For, "-" without one; the query is left out, and
// control characters and spaces show as "?".
std::string RequestLogLine(const std::string& utcTime, const InboundRequest& request, const HttpResponse& response,
                           std::chrono::milliseconds took);

}  // namespace kodiva::suite_host
