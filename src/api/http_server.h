#pragma once
// A small HTTP/1.1 server: one thread per connection, one request per connection,
// with bounds on header size, body size, read time and concurrent connections.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace boost::asio {
class io_context;
}

#include "api/http_types.h"

namespace kodiva {

struct HttpLimits {
  std::uint32_t headerBytes = 64 * 1024;
  std::uint64_t bodyBytes = 160ull * 1024 * 1024;  // room for backup restore uploads
  std::chrono::milliseconds readTimeout = std::chrono::seconds(60);
  int maxConnections = 64;
};

class HttpServer {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

  HttpServer(Handler handler, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds all IPv4 interfaces at the port (0 picks a free one) and returns the port
  // bound. Throws when the port cannot be taken.
  std::uint16_t Listen(std::uint16_t port);
  // Accepts connections until Stop(); returns after the last connection has finished.
  void Run();
  // Ends Run(). Safe from any thread, more than once, and before Run().
  void Stop();

 private:
  struct Impl;
  void ServeConnectionLater(int socketHandle);
  void ServeConnection(int socketHandle);

  Handler handler_;
  HttpLimits limits_;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> stopped_{false};
  std::mutex connectionsMutex_;
  std::condition_variable connectionsDone_;
  int openConnections_ = 0;
  std::set<boost::asio::io_context*> connectionContexts_;
};

}  // namespace kodiva
