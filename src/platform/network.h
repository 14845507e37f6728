#pragma once
// The machine's own network addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace kodiva {

// Every IPv4 address of the machine's interfaces, loopback included.
std::vector<std::string> LocalIPv4Addresses();
// The first address of the list in a private-looking range ("192.168.", "10.", "172."),
// the one phones on the same network use; "127.0.0.1" when there is none.
std::string ChooseLanAddress(const std::vector<std::string>& addresses);
// True when something accepts a TCP connection on 127.0.0.1 at the port.
bool CanConnect(std::uint16_t port);

}  // namespace kodiva
