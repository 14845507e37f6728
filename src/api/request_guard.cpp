#include "api/request_guard.h"

#include <algorithm>
#include <arpa/inet.h>

#include "common/text.h"

namespace kodiva {

namespace {

constexpr const char* kForeignOrigin =
    "This request came from another website and was refused. Open Kodiva from its own address.";
constexpr const char* kForeignHost =
    "This request named a host that is not this computer and was refused. Open Kodiva by its IP address or as "
    "localhost.";

bool IsIpLiteral(const std::string& name) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return true;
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

bool HostIsAllowed(const std::string& hostHeader) {
  std::string name = ToLower(Trim(HostName(Trim(hostHeader))));
  if (name.empty() || IsIpLiteral(name) || name == "localhost") return true;
  if (name.find('.') == std::string::npos) return true;  // single-label name on the local network
  return name.size() > 6 && name.ends_with(".local");
}

}  // namespace

std::optional<std::string> CheckCrossSite(const std::string& origin, const std::string& host, std::uint16_t port,
                                          const std::vector<std::string>& localAddresses) {
  if (!HostIsAllowed(host)) return std::string(kForeignHost);
  std::string givenOrigin = ToLower(Trim(origin));
  if (givenOrigin.empty()) return std::nullopt;
  std::string suffix = ":" + std::to_string(port);
  std::vector<std::string> own = {"http://127.0.0.1" + suffix, "http://localhost" + suffix, "http://[::1]" + suffix};
  for (const std::string& address : localAddresses) own.push_back("http://" + address + suffix);
  if (std::find(own.begin(), own.end(), givenOrigin) != own.end()) return std::nullopt;
  return std::string(kForeignOrigin);
}

}  // namespace kodiva
