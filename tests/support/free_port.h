#pragma once
// A loopback port nobody listens on at the moment of asking.

#include <boost/asio.hpp>
#include <cstdint>

namespace kodiva::testing {

inline std::uint16_t FreePort() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor probe(ioc, {boost::asio::ip::address_v4::any(), 0});
  return probe.local_endpoint().port();
}

}  // namespace kodiva::testing
