/*
 * Builds a request's log line from space-separated fields, passing the client, method and path
 * through Printable so that text from the request cannot add a field or a line of its own.
 */
#include "suite_server/request_log.h"

#include "common/text.h"

namespace kodiva::suite_host {

namespace {

std::string Printable(std::string_view text, std::size_t limit) {
  std::string out;
  // The cast matters where char is signed: UTF-8 bytes would be negative there and count as
  // control characters.
  for (char c : text.substr(0, limit)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ') ? '?' : c;
  return out;
}

}  // namespace

std::string RequestLogLine(const std::string& utcTime, const InboundRequest& request, const HttpResponse& response,
                           std::chrono::milliseconds took) {
  std::string forwarded = Trim(request.Header("x-forwarded-for"));
  // Of "a, b" this keeps "a"; without a comma it keeps the whole text.
  std::string client = Trim(forwarded.substr(0, forwarded.find(',')));
  std::string line = utcTime + " " + (client.empty() ? "-" : Printable(client, 64));
  line += " " + Printable(request.method, 16) + " " + Printable(request.path, 512) + " " +
          std::to_string(response.status) + " " + std::to_string(response.BodySize()) + "B " +
          std::to_string(took.count()) + "ms";
  return line;
}

}  // namespace kodiva::suite_host
