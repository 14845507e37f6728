#pragma once
// The machine's own network addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace kodiva {

// Every IPv4 address of the machine's interfaces, loopback included.
std::vector<std::string> LocalIPv4Addresses();
// The address phones on the same network reach this computer at: the first private
// IPv4 address (192.168., 10. or 172.); empty when there is none.
std::string LanAddress();
// True when something accepts a TCP connection on 127.0.0.1 at the port.
bool CanConnect(std::uint16_t port);

}  // namespace kodiva
