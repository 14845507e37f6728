#include "api/json_reply.h"

#include <cstdio>
#include <utility>

namespace kodiva {

ordered_json RefusalJson(const std::string& message) { return ordered_json{{"ok", false}, {"error", message}}; }

std::string JsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string RequestErrorJson(const std::string& message) {
  return "{\"ok\":false,\"error\":\"Request error: " + JsonEscape(message) + "\"}";
}

std::string DumpJson(const ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SendJson(std::string text, int status, HttpResponse& response) {
  response.status = status;
  response.contentType = kJsonContentType;
  response.SetHeader("Connection", "close");
  response.SetHeader("Cache-Control", "no-cache");
  response.body = std::move(text);
}

}  // namespace kodiva
