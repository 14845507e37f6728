#pragma once
// The suite server writes every time in UTC: it serves many places at once.

#include <ctime>
#include <string>

namespace kodiva::suite_host {

// The current UTC time formatted with strftime, e.g. "%Y-%m-%dT%H:%M:%SZ".
inline std::string UtcNowText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

inline constexpr const char* kUtcTimestamp = "%Y-%m-%dT%H:%M:%SZ";

}  // namespace kodiva::suite_host
