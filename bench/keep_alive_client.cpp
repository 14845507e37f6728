/*
 * Sends HTTP/1.1 requests over one loopback socket and hands back each reply body as a view into a
 * reused buffer. The socket is opened by the first request and kept, and a request that gets no
 * answer on it is tried once more on a new one. A reply must be a 200 with a Content-Length, which
 * tells where its body ends.
 */
#include "keep_alive_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace kodiva::bench {

namespace {
constexpr std::size_t kInitialBuffer = 1 << 20;

// stoull skips the space after the colon and stops at the line end, so "Content-Length: 512" gives
// 512.
std::size_t ContentLength(std::string_view head) {
  for (std::string_view name : {"Content-Length:", "content-length:"}) {
    std::size_t at = head.find(name);
    if (at != std::string_view::npos) return std::stoull(std::string(head.substr(at + name.size(), 24)));
  }
  throw std::runtime_error("a reply without Content-Length");
}
}  // namespace

TKeepAliveClient::TKeepAliveClient(std::uint16_t port) : port_(port), buffer_(kInitialBuffer) {}

TKeepAliveClient::~TKeepAliveClient() { Disconnect(); }

void TKeepAliveClient::Connect() {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw std::runtime_error("socket failed");
  int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Disconnect();
    throw std::runtime_error("cannot connect to the server");
  }
}

void TKeepAliveClient::Disconnect() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

std::size_t TKeepAliveClient::ReadMore(std::size_t used) {
  // Growing may move the buffer, which invalidates views taken before the call.
  if (used == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  ssize_t got = recv(socket_, buffer_.data() + used, buffer_.size() - used, 0);
  if (got <= 0) throw std::runtime_error("the server closed the connection mid-reply");
  return used + static_cast<std::size_t>(got);
}

std::string_view TKeepAliveClient::Send(const std::string& method, const std::string& target,
                                        const std::string& body) {
  std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!body.empty())
    head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  head += "\r\n";
  // The head and the body go out as one, the body sent from where it lies (a browser does not
  // copy a large upload into a new request text first, and that copy is not the server's time).
  auto sendAll = [&](std::string_view bytes, int more) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. A partial send counts as failure.
    return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | more) == static_cast<ssize_t>(bytes.size());
  };
  for (int attempt = 0;; ++attempt) {
    if (socket_ < 0) Connect();
    // A connection the server closed while idle fails on the first read; one fresh try.
    if (sendAll(head, body.empty() ? 0 : MSG_MORE) && (body.empty() || sendAll(body, 0))) {
      ssize_t got = recv(socket_, buffer_.data(), buffer_.size(), 0);
      if (got > 0) {
        std::size_t used = static_cast<std::size_t>(got);
        std::size_t headEnd;
        while ((headEnd = std::string_view(buffer_.data(), used).find("\r\n\r\n")) == std::string_view::npos)
          used = ReadMore(used);
        std::string_view head(buffer_.data(), headEnd);
        if (!head.starts_with("HTTP/1.1 200")) throw std::runtime_error(target + " answered " + std::string(head.substr(0, 12)));
        // The total is worked out before more is read, because ReadMore may resize the buffer
        // under head.
        const std::size_t total = headEnd + 4 + ContentLength(head);
        while (used < total) used = ReadMore(used);
        // Only one request is outstanding at a time, so extra bytes mean the length and the reply
        // disagree.
        if (used != total) throw std::runtime_error("bytes after the reply");
        return std::string_view(buffer_.data() + headEnd + 4, total - headEnd - 4);
      }
    }
    // Closing here makes the second attempt connect anew; the second failure throws.
    Disconnect();
    if (attempt > 0) throw std::runtime_error("cannot reach " + target);
  }
}

}  // namespace kodiva::bench
