/*
 * Decides from a request's headers and body whether it may go on, and gives a status and a
 * sentence to refuse it with, or nothing. CheckRequest counts the host and origin headers before
 * reading either, so CheckCrossSite judges values that were named at most once. The browser's
 * fetch metadata follows for API paths, then the nesting of a JSON-looking body. The first failing
 * check decides the reply, and no state is kept between calls.
 */
#include "api/request_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "api/messages.h"
#include "common/json_depth.h"
#include "common/text.h"

namespace kodiva {

namespace {

bool IsIpLiteral(const std::string& name) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return true;
  // Brackets come off only when something stands between them: "[::1]" is tried as "::1", while
  // "[]" stays whole and fails to parse.
  std::string inner = name.size() > 2 && name.front() == '[' && name.back() == ']' ? name.substr(1, name.size() - 2)
                                                                                    : name;
  return inet_pton(AF_INET6, inner.c_str(), &v6) == 1;
}

// "host:port" → host, keeping IPv6 brackets.
std::string HostName(const std::string& hostHeader) {
  if (!hostHeader.empty() && hostHeader.front() == '[') {
    std::size_t close = hostHeader.find(']');
    return close == std::string::npos ? hostHeader : hostHeader.substr(0, close + 1);
  }
  return hostHeader.substr(0, hostHeader.find(':'));
}

// localhost, a single-label name or a ".local" name: names that only the local network resolves.
bool IsLocalName(const std::string& name) {
  if (name.empty()) return false;
  if (name == "localhost") return true;
  if (name.find('.') == std::string::npos) return true;
  // The length test refuses a bare ".local", which has no name before the suffix.
  return name.size() > 6 && name.ends_with(".local");
}

bool HostIsAllowed(const std::string& hostHeader) {
  std::string name = ToLower(Trim(HostName(Trim(hostHeader))));
  return name.empty() || IsIpLiteral(name) || IsLocalName(name);
}

bool IsHostNameText(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  });
}

// Expects origin already trimmed and in lower case, because every comparison here is exact.
bool OriginIsOwn(const std::string& origin, std::uint16_t port, const std::vector<std::string>& localAddresses) {
  const std::string scheme = "http://";
  const std::string suffix = ":" + std::to_string(port);
  if (!origin.starts_with(scheme) || !origin.ends_with(suffix) || origin.size() <= scheme.size() + suffix.size())
    return false;
  std::string name = origin.substr(scheme.size(), origin.size() - scheme.size() - suffix.size());
  if (name == "127.0.0.1" || name == "[::1]") return true;
  if (std::find(localAddresses.begin(), localAddresses.end(), name) != localAddresses.end()) return true;
  // The names allowed as Host are allowed as Origin, so a page opened by such a name works.
  return IsHostNameText(name) && !IsIpLiteral(name) && IsLocalName(name);
}

// "same-site" counts as foreign too; browsers send "none" when the user opens the address
// directly.
bool IsForeignFetch(const std::string& secFetchSite) {
  std::string site = ToLower(Trim(secFetchSite));
  return site != "same-origin" && site != "none";
}

bool LooksLikeJson(const std::string& body) {
  std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string::npos && (body[first] == '{' || body[first] == '[');
}

}  // namespace

std::optional<std::string> CheckCrossSite(const std::string& origin, const std::string& host, std::uint16_t port,
                                          const std::vector<std::string>& localAddresses) {
  if (!HostIsAllowed(host)) return std::string(server_text::kForeignHost);
  std::string givenOrigin = ToLower(Trim(origin));
  // An absent Origin passes, but the literal "null" does not, since it lacks the scheme.
  if (givenOrigin.empty() || OriginIsOwn(givenOrigin, port, localAddresses)) return std::nullopt;
  return std::string(server_text::kForeignOrigin);
}

std::optional<RequestRefusal> CheckRequest(const InboundRequest& request, std::uint16_t port,
                                           const std::vector<std::string>& localAddresses) {
  if (request.HeaderCount("host") > 1 || request.HeaderCount("origin") > 1)
    return RequestRefusal{400, server_text::kRepeatedHeader};
  if (auto refusal = CheckCrossSite(request.Header("origin"), request.Header("host"), port, localAddresses))
    return RequestRefusal{403, *refusal};
  // Browsers name the site a request comes from even where they send no Origin (an <img>, a link).
  if (request.path.starts_with("/api/") && request.HeaderCount("sec-fetch-site") > 0 &&
      IsForeignFetch(request.Header("sec-fetch-site")))
    return RequestRefusal{403, server_text::kForeignOrigin};
  if (LooksLikeJson(request.body) && JsonNestingExceeds(request.body)) return RequestRefusal{400, server_text::kTooDeep};
  return std::nullopt;
}

}  // namespace kodiva
