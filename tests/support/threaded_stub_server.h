#pragma once
// Our own HTTP server on a free loopback port with a handler of the test's choosing, which
// answers several requests at once: a stand-in for an outside service when a test holds one
// request back while others go through.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "api/http_server.h"
#include "api/routers.h"

namespace kodiva::testing {

class ThreadedStubServer {
 public:
  explicit ThreadedStubServer(HttpServer::Handler handler)
      : server_(std::make_unique<HttpServer>(std::move(handler), [](const std::string&) { return kJsonBodyBytes; })) {
    port_ = server_->Listen(0);
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~ThreadedStubServer() {
    server_->Stop();
    thread_.join();
  }
  ThreadedStubServer(const ThreadedStubServer&) = delete;
  ThreadedStubServer& operator=(const ThreadedStubServer&) = delete;

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace kodiva::testing
