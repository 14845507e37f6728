#pragma once
// The request each message provider expects, built from the stored credentials without
// sending anything: pure, so every provider's path, headers and body are checked directly.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

struct OutboundCall {
  std::string method = "POST";
  std::string url;
  std::string body;
  std::string contentType;
  std::string accept;
  std::vector<std::string> headers;
};

// Either a call to make or the refusal (status 422) that stops it.
struct ProviderPlan {
  std::optional<OutboundCall> call;
  std::string refusal;
  std::string label;  // the provider's name in the SMS replies
};

ProviderPlan PlanSms(const std::string& provider, const ordered_json& config, const std::string& recipient,
                     const std::string& message, const std::string& appName);
// config is the stored e-mail settings object; apiKey and fromEmail are checked by the caller's plan too.
ProviderPlan PlanEmail(const std::string& provider, const ordered_json& config, const std::string& recipient,
                       const std::string& subject, const std::string& message, const std::string& appName);
ProviderPlan PlanWhatsApp(const std::string& provider, const ordered_json& config, const std::string& recipient,
                          const std::string& message);

// The text as the inside of a JSON string (UTF-8 kept, invalid bytes replaced).
std::string JsonInside(const std::string& text);

}  // namespace kodiva
