/*
 * Flattens a parsed message into owned strings, header names lower-cased, for both the server's
 * sessions and the HTTP fuzz target.
 */
#include "api/beast_request.h"

#include "common/text.h"

namespace kodiva {

InboundRequest ToInboundRequest(boost::beast::http::request<boost::beast::http::string_body>&& message) {
  InboundRequest request;
  request.method = std::string(message.method_string());
  std::string_view target = message.target();
  std::size_t question = target.find('?');
  // With no question mark, find gives npos and substr takes the whole target; "/a?x=1" gives "/a"
  // and "x=1".
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  for (const auto& field : message)
    request.headers.emplace(ToLower(std::string(field.name_string())), std::string(field.value()));
  request.body = std::move(message.body());
  return request;
}

}  // namespace kodiva
