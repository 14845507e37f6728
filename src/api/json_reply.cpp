#include "api/json_reply.h"

#include <utility>

#include "api/json_text_writer.h"

namespace kodiva {

ordered_json RefusalJson(const std::string& message) { return ordered_json{{"ok", false}, {"error", message}}; }

std::string RequestErrorJson(const std::string& message) {
  return DumpJson(RefusalJson("Request error: " + message));
}

std::string DumpJson(const ordered_json& value) {
  std::string text;
  JsonTextWriter(text).Value(value);
  return text;
}

namespace {
void SetJsonHeaders(int status, HttpResponse& response) {
  response.status = status;
  response.contentType = kJsonContentType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", "no-cache");
}
}  // namespace

void SendJson(std::string text, int status, HttpResponse& response) {
  SetJsonHeaders(status, response);
  response.body = std::move(text);
}

void SendJson(std::shared_ptr<const std::string> text, int status, HttpResponse& response) {
  SetJsonHeaders(status, response);
  response.sharedBody = std::move(text);
}

}  // namespace kodiva
