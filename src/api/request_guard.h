#pragma once
// Refuses requests that a web page on another site makes through the user's browser:
// a foreign Origin, or a Host that names a foreign domain (DNS rebinding).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kodiva {

// Returns the sentence to refuse with, or nothing when the request may pass.
// localAddresses: the machine's own IPv4 addresses (the LAN address among them).
std::optional<std::string> CheckCrossSite(const std::string& origin, const std::string& host, std::uint16_t port,
                                          const std::vector<std::string>& localAddresses);

}  // namespace kodiva
