#pragma once
// The JSON envelope of the ledger API.

#include <nlohmann/json.hpp>
#include <string>

#include "api/http_types.h"

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

inline constexpr const char* kUnknownRequest = "Unknown request.";
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// {"ok":false,"error":message}
ordered_json RefusalJson(const std::string& message);
// The reply to a raised error; writing it cannot fail, whatever bytes the message holds.
std::string RequestErrorJson(const std::string& message);
// Serialises a reply; invalid UTF-8 from stored data is replaced rather than failing the request.
std::string DumpJson(const ordered_json& value);

// Takes the text by value: every caller hands over a temporary.
void SendJson(std::string text, int status, HttpResponse& response);
// A document kept in memory, sent without a copy.
void SendJson(std::shared_ptr<const std::string> text, int status, HttpResponse& response);

}  // namespace kodiva
