#pragma once
// Building the suite router's replies.

#include <nlohmann/json.hpp>
#include <string>

#include "api/json_reply.h"
#include "api/routers.h"

namespace kodiva {

inline SuiteReply JsonReply(const ordered_json& value, int status = 200) {
  return SuiteReply{kJsonContentType, DumpJson(value), status, {}};
}

// JSON built as text by the caller (documents whose exact form is fixed).
inline SuiteReply JsonTextReply(std::string text, int status = 200) {
  return SuiteReply{kJsonContentType, std::move(text), status, {}};
}

inline SuiteReply RefusalReply(const std::string& message, int status) {
  return JsonReply(RefusalJson(message), status);
}

}  // namespace kodiva
