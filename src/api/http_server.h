#pragma once
// A small asynchronous HTTP/1.1 server. One thread reads and writes every connection;
// a fixed pool of workers runs the handler, which may block (the ledger lock) without
// holding up other clients. Connections are kept alive between requests.
//
// Bounds: header size and arrival time, a body limit per path, how long a body may stall,
// the bodies held in memory at once, connections in all and per client address, and idle
// kept-alive connections. Whatever is over a bound is answered (408, 413, 503), never
// allowed to end the process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/http_types.h"

namespace kodiva {

struct HttpLimits {
  std::uint32_t headerBytes = 64 * 1024;
  std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);     // the whole header of a request
  std::chrono::milliseconds bodyStallTimeout = std::chrono::seconds(30);  // a body that stops moving
  std::chrono::milliseconds keepAliveTimeout = std::chrono::seconds(15);  // waiting for the next request
  std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
  int maxConnections = 2048;
  int maxConnectionsPerAddress = 256;
  // Bodies being read or handled at once. A single body larger than this is still taken
  // when it is the only one (a backup restore), and then the others wait their turn.
  std::uint64_t bodiesInFlightBytes = 64ull * 1024 * 1024;
  int workerThreads = 8;
};

class HttpServer {
 public:
  // The handler may take the request's body, so that a large one is freed as soon as it has been read.
  using Handler = std::function<void(InboundRequest&, HttpResponse&)>;
  // The most body bytes a request to the path (without the query) may carry.
  using BodyLimit = std::function<std::uint64_t(const std::string& path)>;

  HttpServer(Handler handler, BodyLimit bodyLimit, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds all IPv4 interfaces at the port (0 picks a free one) and returns the port
  // bound. Throws when the port cannot be taken.
  std::uint16_t Listen(std::uint16_t port);
  // Serves until Stop(); returns after every connection has ended and every worker has joined.
  void Run();
  // Ends Run(): idle connections close at once, a request being handled is answered first.
  // Safe from any thread, more than once, and before Run().
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kodiva
