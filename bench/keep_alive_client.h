#pragma once
// Requests over one kept-alive loopback connection, as a browser tab sends them, with replies
// read into a buffer kept between requests: what is timed is the server and the transfer, not
// the client's own allocations.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kodiva::bench {

class TKeepAliveClient {
 public:
  explicit TKeepAliveClient(std::uint16_t port);
  ~TKeepAliveClient();
  TKeepAliveClient(const TKeepAliveClient&) = delete;
  TKeepAliveClient& operator=(const TKeepAliveClient&) = delete;

  // The body of a reply that must be 200; valid until the next call.
  std::string_view Get(const std::string& target) { return Send("GET", target, {}); }
  std::string_view Post(const std::string& target, const std::string& json) { return Send("POST", target, json); }

 private:
  std::string_view Send(const std::string& method, const std::string& target, const std::string& body);
  void Connect();
  void Disconnect();
  std::size_t ReadMore(std::size_t used);

  std::uint16_t port_;
  int socket_ = -1;
  std::vector<char> buffer_;
};

}  // namespace kodiva::bench
