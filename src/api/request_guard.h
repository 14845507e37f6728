#pragma once
// Refuses requests that a web page on another site makes through the user's browser
// (a foreign Origin or Sec-Fetch-Site, or a Host that names a foreign domain: DNS
// rebinding), requests that name their host or origin twice, and JSON bodies nested
// too deeply to be read safely.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/http_types.h"

namespace kodiva {

struct RequestRefusal {
  int status = 403;
  std::string message;
};

// Returns the refusal, or nothing when the request may pass.
// localAddresses: the machine's own IPv4 addresses (the LAN address among them).
std::optional<RequestRefusal> CheckRequest(const InboundRequest& request, std::uint16_t port,
                                           const std::vector<std::string>& localAddresses);

// The Origin and Host rules alone: the sentence to refuse with, or nothing.
std::optional<std::string> CheckCrossSite(const std::string& origin, const std::string& host, std::uint16_t port,
                                          const std::vector<std::string>& localAddresses);

}  // namespace kodiva
