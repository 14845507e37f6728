#include "api/http_server.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "api/beast_request.h"
#include "api/json_reply.h"
#include "api/messages.h"
#include "api/shared_text_body.h"
#include "api/worker_pool.h"
#include "platform/memory.h"

namespace kodiva {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class Session;

constexpr auto kRefusalWriteTimeout = std::chrono::seconds(5);
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
// After a request this large (an uploaded statement, a backup), the memory it took is handed back.
constexpr std::size_t kLargeBodyBytes = 1024 * 1024;
// The most a single read of a request body takes from the socket.
constexpr std::size_t kBodyReadBytes = 64 * 1024;

void CloseOnExec(int handle) { fcntl(handle, F_SETFD, fcntl(handle, F_GETFD) | FD_CLOEXEC); }

// Many idle browser connections need more descriptors than a login shell's default allows.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

HttpResponse Refusal(int status, const char* text) {
  HttpResponse response;
  SendJson(DumpJson(RefusalJson(text)), status, response);
  return response;
}

HttpResponse RunHandler(const HttpServer::Handler& handler, InboundRequest request) {
  HttpResponse response;
  try {
    handler(request, response);
  } catch (const std::exception& error) {
    response = HttpResponse{};
    response.status = 500;
    response.body = std::string("Internal error: ") + error.what();
  }
  return response;  // the request, and its body, end here on the worker
}

}  // namespace

// Everything below runs on the I/O thread, except the handler jobs handed to the workers.
struct HttpServer::Impl {
  Impl(Handler handlerIn, BodyLimit bodyLimitIn, HttpLimits limitsIn)
      : handler(std::move(handlerIn)), bodyLimit(std::move(bodyLimitIn)), limits(limitsIn) {}

  void Accept();
  void Admit(tcp::socket socket);
  void BeginStop();
  bool ReserveBody(std::uint64_t bytes) {
    if (bodiesInFlight > 0 && bodiesInFlight + bytes > limits.bodiesInFlightBytes) return false;
    bodiesInFlight += bytes;
    return true;
  }

  const Handler handler;
  const BodyLimit bodyLimit;
  const HttpLimits limits;
  std::atomic<bool> stopRequested{false};
  bool stopping = false;
  int openConnections = 0;
  std::map<asio::ip::address, int> connectionsPerAddress;
  std::uint64_t bodiesInFlight = 0;
  std::set<Session*> sessions;
  std::unique_ptr<WorkerPool> workers;
  // Declared after the bookkeeping it may touch while it destroys pending handlers.
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  asio::steady_timer acceptRetry{ioc};
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket, asio::ip::address peer, bool counted)
      : server_(server), socket_(std::move(socket)), timer_(server.ioc), buffer_(server.limits.headerBytes + 65536),
        peer_(peer), counted_(counted) {
    server_.sessions.insert(this);
    if (counted_) {
      ++server_.openConnections;
      ++server_.connectionsPerAddress[peer_];
    }
  }
  ~Session() {
    server_.bodiesInFlight -= reserved_;
    server_.sessions.erase(this);
    if (counted_) {
      --server_.openConnections;
      if (--server_.connectionsPerAddress[peer_] == 0) server_.connectionsPerAddress.erase(peer_);
    }
  }

  void Start() { ReadHeader(server_.limits.headerTimeout); }

  void Refuse(int status, const char* text) { Write(Refusal(status, text), false); }

  // Shutting down: a connection not being answered ends now.
  void EndIfIdle() {
    if (!answering_) Close();
  }

 private:
  void Arm(std::chrono::steady_clock::duration limit) {
    timedOut_ = false;
    timer_.expires_after(limit);
    timer_.async_wait([self = shared_from_this(), generation = ++timerGeneration_](const beast::error_code& ec) {
      if (ec || generation != self->timerGeneration_) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);  // the socket stays open, so the client can still hear why
    });
  }
  void Disarm() {
    ++timerGeneration_;
    timer_.cancel();
  }

  void ReadHeader(std::chrono::steady_clock::duration limit) {
    parser_.emplace();
    parser_->header_limit(server_.limits.headerBytes);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // the path's own limit comes with the header
    Arm(limit);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                              self->OnHeader(ec);
                            });
  }

  void OnHeader(const beast::error_code& ec) {
    Disarm();
    if (ec) {
      bool begun = parser_->got_some() || buffer_.size() > 0;
      if (timedOut_) return begun ? Refuse(408, server_text::kTooSlow) : Close();
      return OnReadError(ec);
    }
    std::string_view target = parser_->get().target();
    std::uint64_t limit = server_.bodyLimit(std::string(target.substr(0, target.find('?'))));
    boost::optional<std::uint64_t> declared = parser_->content_length();
    if (declared && *declared > limit) return Refuse(413, server_text::kTooLarge);
    if (parser_->is_done()) return Dispatch();
    std::uint64_t needed = declared ? *declared : limit;
    if (!server_.ReserveBody(needed)) return Refuse(503, server_text::kBusy);
    reserved_ = needed;
    parser_->body_limit(limit);
    // Reads take as much as the buffer has room for: without room made here, a large body
    // would come in 512 bytes a call.
    buffer_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(needed, kBodyReadBytes)));
    ReadBody();
  }

  void ReadBody() {
    Arm(server_.limits.bodyStallTimeout);
    http::async_read_some(socket_, buffer_, *parser_,
                          [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                            self->OnBody(ec);
                          });
  }

  void OnBody(const beast::error_code& ec) {
    Disarm();
    if (timedOut_) return Refuse(408, server_text::kTooSlow);
    if (ec) return OnReadError(ec);
    if (!parser_->is_done()) return ReadBody();
    Dispatch();
  }

  void OnReadError(const beast::error_code& ec) {
    if (ec == http::error::body_limit || ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return Refuse(413, server_text::kTooLarge);
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || server_.stopping)
      return Close();
    Refuse(400, server_text::kUnreadable);
  }

  void Dispatch() {
    answering_ = true;
    keepAlive_ = parser_->get().keep_alive();
    InboundRequest request = ToInboundRequest(parser_->release());
    parser_.reset();
    buffer_.shrink_to_fit();  // an idle connection keeps no room made for a large body
    const bool largeBody = request.body.size() >= kLargeBodyBytes;
    auto job = [self = shared_from_this(), request = std::move(request), largeBody,
                work = asio::make_work_guard(server_.ioc)]() mutable {
      HttpResponse response = RunHandler(self->server_.handler, std::move(request));
      HttpServer::Impl& server = self->server_;
      asio::post(server.ioc, [self = std::move(self), response = std::move(response)]() mutable {
        self->OnHandled(std::move(response));
      });
      // The body and all the handler made of it are freed by now; the caller has its answer
      // without waiting for the memory to go back.
      if (largeBody) ReturnFreeMemoryToSystem();
    };
    if (!server_.workers || !server_.workers->Post(std::move(job))) Refuse(503, server_text::kBusy);
  }

  void OnHandled(HttpResponse response) {
    server_.bodiesInFlight -= reserved_;
    reserved_ = 0;
    Write(std::move(response), keepAlive_ && !server_.stopping);
  }

  void Write(HttpResponse response, bool keepAlive) {
    answering_ = true;
    reply_ = {static_cast<http::status>(response.status), 11};
    reply_.set(http::field::server, "Kodiva");
    reply_.set(http::field::content_type, response.contentType);
    // Whether the connection stays open is the server's decision, not the handler's.
    for (const auto& [name, value] : response.headers)
      if (!beast::iequals(name, "Connection")) reply_.set(name, value);
    reply_.body() = response.sharedBody ? std::move(response.sharedBody)
                                        : std::make_shared<const std::string>(std::move(response.body));
    afterSent_ = std::move(response.afterSent);
    reply_.keep_alive(keepAlive);
    reply_.prepare_payload();
    Arm(counted_ ? std::chrono::steady_clock::duration(server_.limits.writeTimeout) : kRefusalWriteTimeout);
    http::async_write(socket_, reply_, [self = shared_from_this(), keepAlive](const beast::error_code& ec, std::size_t) {
      self->OnWritten(ec, keepAlive);
    });
  }

  void OnWritten(const beast::error_code& ec, bool keepAlive) {
    if (auto afterSent = std::exchange(afterSent_, nullptr)) afterSent();
    Disarm();
    reply_ = {};
    answering_ = false;
    if (ec || server_.stopping) return Close();
    if (!keepAlive) return Linger();
    ReadHeader(server_.limits.keepAliveTimeout);
  }

  // Closing while the client is still sending would reset the connection, and the client
  // could lose the reply that says why it was refused: read and drop its bytes for a moment.
  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    Arm(kLingerTime);
    DropInput();
  }
  void DropInput() {
    socket_.async_read_some(buffer_.prepare(16 * 1024),
                            [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                              if (ec || self->timedOut_) return self->Close();
                              self->DropInput();
                            });
  }

  void Close() {
    Disarm();
    beast::error_code ignored;
    socket_.close(ignored);
  }

  HttpServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::uint64_t timerGeneration_ = 0;
  bool timedOut_ = false;
  beast::flat_buffer buffer_;  // kept between requests: it may hold the start of the next one
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<SharedTextBody> reply_;
  std::function<void()> afterSent_;  // e.g. a restart, which must wait until the client has its reply
  asio::ip::address peer_;
  bool counted_;
  bool answering_ = false;
  bool keepAlive_ = false;
  std::uint64_t reserved_ = 0;  // body bytes counted against the server's in-flight cap
};

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors or memory: wait a moment instead of spinning, and go on serving.
      acceptRetry.expires_after(kAcceptRetryDelay);
      acceptRetry.async_wait([this](const beast::error_code& waitError) {
        if (!waitError) Accept();
      });
      return;
    }
    try {
      Admit(std::move(socket));
    } catch (const std::exception&) {
      // Could not even start serving this client; the socket closes and the server goes on.
    }
    Accept();
  });
}

void HttpServer::Impl::Admit(tcp::socket socket) {
  CloseOnExec(socket.native_handle());
  beast::error_code ec;
  asio::ip::address peer = socket.remote_endpoint(ec).address();
  if (ec) return;
  auto perAddress = connectionsPerAddress.find(peer);
  bool full = openConnections >= limits.maxConnections ||
              (perAddress != connectionsPerAddress.end() && perAddress->second >= limits.maxConnectionsPerAddress);
  auto session = std::make_shared<Session>(*this, std::move(socket), peer, !full);
  if (full)
    session->Refuse(503, server_text::kBusy);
  else
    session->Start();
}

void HttpServer::Impl::BeginStop() {
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  acceptRetry.cancel();
  std::vector<Session*> open(sessions.begin(), sessions.end());
  for (Session* session : open) session->EndIfIdle();
}

HttpServer::HttpServer(Handler handler, BodyLimit bodyLimit, HttpLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(bodyLimit), limits)) {
  KeepLargeBlocksOnTheirOwnPages();
}

HttpServer::~HttpServer() { Stop(); }

std::uint16_t HttpServer::Listen(std::uint16_t port) {
  RaiseDescriptorLimit();
  tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  impl_->acceptor.open(endpoint.protocol());
  CloseOnExec(impl_->acceptor.native_handle());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen(asio::socket_base::max_listen_connections);
  return impl_->acceptor.local_endpoint().port();
}

void HttpServer::Run() {
  if (impl_->stopRequested) return;
  impl_->workers = std::make_unique<WorkerPool>(impl_->limits.workerThreads);
  impl_->Accept();
  for (;;) {
    try {
      impl_->ioc.run();  // returns once the acceptor is closed and every connection has ended
      break;
    } catch (const std::exception&) {
      // One connection's failure (say, out of memory) ends only that step; serving goes on.
    }
  }
  impl_->workers.reset();
}

void HttpServer::Stop() {
  if (impl_->stopRequested.exchange(true)) return;
  asio::post(impl_->ioc, [impl = impl_.get()] { impl->BeginStop(); });
}

}  // namespace kodiva
