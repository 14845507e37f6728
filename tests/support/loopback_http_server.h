/*
 * Accepts connections on a single background thread, stores the request, asks the handler for a
 * CannedReply and writes it back. The test's thread reads the stored requests through Requests,
 * and mutex_ guards that list together with the stop flag. Destruction sets the flag, wakes the
 * thread from whichever wait it is in and joins it.
 */
#pragma once
// A small HTTP server on loopback that stands in for an outside service (the suite server,
// a message or payment provider): it records every request exactly as it arrived and
// answers with whatever the test's handler says. One connection at a time, each closed
// after its reply.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/text.h"

namespace kodiva::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // the exact bytes

  // The first header of that name (any case); empty when absent.
  std::string Header(const std::string& name) const {
    // Headers are kept as a list in arrival order, so repeated names survive and the first one
    // wins here.
    for (const auto& [key, value] : headers)
      if (ToLower(key) == ToLower(name)) return value;
    return {};
  }
  bool HasHeader(const std::string& name) const {
    for (const auto& header : headers)
      if (ToLower(header.first) == ToLower(name)) return true;
    return false;
  }
};

struct CannedReply {
  CannedReply(int status = 200, std::string body = {}, std::string contentType = "application/json")
      : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
  static CannedReply Redirect(const std::string& location) {
    // The empty content type makes Serve leave out the Content-Type header.
    CannedReply reply(302, "", "");
    reply.headers.emplace_back("Location", location);
    return reply;
  }
  // Holds the connection open without a word until the server stops.
  static CannedReply Silence() {
    // The serving thread stays with this connection, so no later request is answered once a
    // handler has returned this.
    CannedReply reply;
    reply.neverAnswer = true;
    return reply;
  }

  int status;
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  bool neverAnswer = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  explicit LoopbackHttpServer(Handler handler)
      : handler_(std::move(handler)), acceptor_(ioc_, {boost::asio::ip::address_v4::loopback(), 0}) {
    // The acceptor is already listening on a port the system chose, so clients may connect as soon
    // as the constructor returns, even before the thread reaches accept.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    {
      // Setting the flag under the mutex keeps a silent reply's wait from missing the wake-up
      // between its check and its sleep.
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    try {  // wakes the blocking accept
      boost::asio::io_context ioc;
      boost::asio::ip::tcp::socket socket(ioc);
      socket.connect({boost::asio::ip::address_v4::loopback(), Port()});
    } catch (...) {
    }
    thread_.join();
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }

  // Returns a copy, so the test can look through it while the server goes on recording.
  std::vector<RecordedRequest> Requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    namespace http = boost::beast::http;
    for (;;) {
      boost::asio::ip::tcp::socket socket(ioc_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      {
        std::lock_guard guard(mutex_);
        // Checked before reading, because the destructor's wake-up connection never sends a
        // request.
        if (stopping_) return;
      }
      if (ec) continue;
      boost::beast::flat_buffer buffer;
      http::request_parser<http::string_body> parser;
      // Allows bodies up to 1 GiB, well above Beast's default limit for requests.
      parser.body_limit(1ull << 30);
      http::read(socket, buffer, parser, ec);
      if (ec) continue;
      RecordedRequest request;
      request.method = std::string(parser.get().method_string());
      request.target = std::string(parser.get().target());
      for (const auto& field : parser.get())
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      request.body = parser.get().body();
      {
        std::lock_guard guard(mutex_);
        // Recorded before the handler runs, so a client that has its reply will find its request
        // in the list. The lock is released first, which lets a handler call Requests without
        // deadlock.
        requests_.push_back(request);
      }
      // The handler runs on the server's thread: state it shares with the test needs its own
      // locking, and an exception escaping it would end the process.
      const CannedReply canned = handler_(request);
      if (canned.neverAnswer) {
        std::unique_lock guard(mutex_);
        wake_.wait(guard, [this] { return stopping_; });
        return;
      }
      http::response<http::string_body> reply{static_cast<http::status>(canned.status), 11};
      if (!canned.contentType.empty()) reply.set(http::field::content_type, canned.contentType);
      // set replaces an earlier field of the same name, so a canned header can override the
      // content type, but not the "close" set after it.
      for (const auto& [name, value] : canned.headers) reply.set(name, value);
      reply.set(http::field::connection, "close");
      reply.body() = canned.body;
      reply.prepare_payload();
      // A client that has already gone only fills ec, and the loop moves on to the next
      // connection.
      http::write(socket, reply, ec);
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    }
  }

  Handler handler_;
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<RecordedRequest> requests_;
  // Declared last so that everything Serve uses exists before the thread starts.
  std::thread thread_;
};

}  // namespace kodiva::testing
