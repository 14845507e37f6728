#pragma once
// Turns a request as Beast parsed it into the InboundRequest a handler reads, taking over
// the body without copying it.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "api/http_types.h"

namespace kodiva {

InboundRequest ToInboundRequest(boost::beast::http::request<boost::beast::http::string_body>&& message);

}  // namespace kodiva
