#pragma once
// A plain HTTP/1.1 client for tests: one request per connection ("Connection: close"),
// over real sockets; and raw connections from a chosen loopback address.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <map>
#include <string>

namespace kodiva::testing {

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // names as sent by the server
  std::string body;

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

inline HttpResult HttpCall(std::uint16_t port, const std::string& method, const std::string& target,
                           const std::string& body = {}, const std::map<std::string, std::string>& headers = {}) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
  http::request<http::string_body> request{http::string_to_verb(method), target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "close");
  for (const auto& [name, value] : headers) request.set(name, value);
  request.body() = body;
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(1ull << 30);
  http::read(stream, buffer, parser);
  HttpResult result;
  result.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) result.headers[std::string(field.name_string())] = std::string(field.value());
  result.body = parser.get().body();
  return result;
}

// A connection to the server from a loopback address of the test's choosing (all of
// 127.0.0.0/8 reaches the server), so tests can play several client machines.
inline boost::asio::ip::tcp::socket ConnectFrom(boost::asio::io_context& ioc, std::uint16_t port,
                                                const std::string& localAddress = "127.0.0.1") {
  using boost::asio::ip::tcp;
  tcp::socket socket(ioc, tcp::v4());
  socket.bind(tcp::endpoint(boost::asio::ip::make_address_v4(localAddress), 0));
  socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
  return socket;
}

// Reads one reply from a raw connection; status 0 when the server closed without one.
inline HttpResult ReadReply(boost::asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer) {
  namespace http = boost::beast::http;
  http::response_parser<http::string_body> parser;
  parser.body_limit(1ull << 30);
  boost::beast::error_code ec;
  http::read(socket, buffer, parser, ec);
  HttpResult result;
  if (ec) return result;
  result.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) result.headers[std::string(field.name_string())] = std::string(field.value());
  result.body = parser.get().body();
  return result;
}

inline HttpResult Post(std::uint16_t port, const std::string& target, const std::string& body) {
  return HttpCall(port, "POST", target, body, {{"Content-Type", "application/json"}});
}

}  // namespace kodiva::testing
