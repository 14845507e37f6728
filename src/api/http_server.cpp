#include "api/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <thread>

#include "common/text.h"

namespace kodiva {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};

  void Accept(HttpServer& server) {
    acceptor.async_accept([this, &server](const boost::system::error_code& ec, tcp::socket socket) {
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        Accept(server);  // a failed accept (e.g. out of descriptors) must not end the server
        return;
      }
      server.ServeConnectionLater(socket.release());
      Accept(server);
    });
  }
};

namespace {

HttpResponse PlainReply(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.body = text;
  return response;
}

HttpRequest ToRequest(const http::request<http::string_body>& message) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  std::string target(message.target());
  std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  request.body = message.body();
  for (const auto& field : message) request.headers[ToLower(field.name_string())] = std::string(field.value());
  return request;
}

void WriteReply(tcp::socket& socket, asio::io_context& ioc, HttpResponse reply) {
  http::response<http::string_body> message{static_cast<http::status>(reply.status), 11};
  message.set(http::field::server, "Kodiva");
  message.set(http::field::content_type, reply.contentType);
  for (const auto& [name, value] : reply.headers) message.set(name, value);
  message.set(http::field::connection, "close");
  message.body() = std::move(reply.body);
  message.keep_alive(false);
  message.prepare_payload();
  asio::steady_timer timer(ioc);
  timer.expires_after(std::chrono::seconds(60));
  timer.async_wait([&](const beast::error_code& ec) {
    if (!ec) socket.cancel();
  });
  http::async_write(socket, message, [&](const beast::error_code&, std::size_t) { timer.cancel(); });
  ioc.restart();
  ioc.run();
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

HttpServer::HttpServer(Handler handler, HttpLimits limits)
    : handler_(std::move(handler)), limits_(limits), impl_(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() { Stop(); }

std::uint16_t HttpServer::Listen(std::uint16_t port) {
  tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen(asio::socket_base::max_listen_connections);
  return impl_->acceptor.local_endpoint().port();
}

void HttpServer::Run() {
  if (stopped_) return;
  impl_->Accept(*this);
  impl_->ioc.run();
  boost::system::error_code ignored;
  impl_->acceptor.close(ignored);
  std::unique_lock lock(connectionsMutex_);
  connectionsDone_.wait(lock, [this] { return openConnections_ == 0; });
}

void HttpServer::Stop() {
  stopped_ = true;
  asio::post(impl_->ioc, [this] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
  });
  impl_->ioc.stop();
  // Connections still waiting for their request are cut short, so shutdown is not held
  // up by an idle client; a request already being handled runs to its end.
  std::lock_guard lock(connectionsMutex_);
  for (asio::io_context* connection : connectionContexts_) connection->stop();
}

void HttpServer::ServeConnectionLater(int socketHandle) {
  {
    std::lock_guard lock(connectionsMutex_);
    if (openConnections_ >= limits_.maxConnections) {
      // Refuse at once instead of spawning without bound.
      asio::io_context ioc;
      tcp::socket socket(ioc, tcp::v4(), socketHandle);
      WriteReply(socket, ioc, PlainReply(503, "The server is busy. Please try again in a moment."));
      return;
    }
    ++openConnections_;
  }
  std::thread([this, socketHandle] {
    try {
      ServeConnection(socketHandle);
    } catch (...) {
      // A broken connection ends only itself.
    }
    std::lock_guard lock(connectionsMutex_);
    --openConnections_;
    connectionsDone_.notify_all();
  }).detach();
}

void HttpServer::ServeConnection(int socketHandle) {
  asio::io_context ioc;
  tcp::socket socket(ioc, tcp::v4(), socketHandle);
  {
    std::lock_guard lock(connectionsMutex_);
    connectionContexts_.insert(&ioc);
  }
  struct Unregister {
    HttpServer& server;
    asio::io_context* ioc;
    ~Unregister() {
      std::lock_guard lock(server.connectionsMutex_);
      server.connectionContexts_.erase(ioc);
    }
  } unregister{*this, &ioc};
  if (stopped_) return;
  beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  parser.header_limit(limits_.headerBytes);
  parser.body_limit(limits_.bodyBytes);

  // The read time-out cancels the read but keeps the socket, so the client still hears why.
  beast::error_code readError;
  bool timedOut = false;
  asio::steady_timer timer(ioc);
  timer.expires_after(limits_.readTimeout);
  timer.async_wait([&](const beast::error_code& ec) {
    if (ec) return;
    timedOut = true;
    socket.cancel();
  });
  http::async_read(socket, buffer, parser, [&](const beast::error_code& ec, std::size_t) {
    readError = ec;
    timer.cancel();
  });
  ioc.run();
  if (!timedOut && !parser.is_done() && (!readError || readError == asio::error::operation_aborted))
    return;  // cut short by Stop()

  if (timedOut) {
    WriteReply(socket, ioc, PlainReply(408, "The request took too long to arrive."));
    return;
  }
  if (readError == http::error::body_limit || readError == http::error::header_limit) {
    WriteReply(socket, ioc, PlainReply(413, "The request is too large."));
    return;
  }
  if (readError == http::error::end_of_stream || readError == asio::error::eof) return;
  if (readError) {
    WriteReply(socket, ioc, PlainReply(400, "The request could not be read."));
    return;
  }

  HttpRequest request = ToRequest(parser.get());
  HttpResponse response;
  try {
    handler_(request, response);
  } catch (const std::exception& error) {
    response = PlainReply(500, std::string("Internal error: ") + error.what());
  }
  auto afterSent = std::move(response.afterSent);
  WriteReply(socket, ioc, std::move(response));
  if (afterSent) afterSent();
}

}  // namespace kodiva
