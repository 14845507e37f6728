#pragma once
// Outbound HTTP: every call this program makes to another server (the suite server,
// message and payment providers) goes through here, on libcurl in-process. Certificates
// are always verified; no option turns that off.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kodiva {

inline constexpr std::chrono::seconds kHttpRequestLimit{16};
inline constexpr std::chrono::seconds kDownloadLimit{120};

struct HttpResult {
  bool ok = false;       // the exchange happened (an HTTP error status is still ok)
  std::string body;      // the reply, trimmed; curl's error text when the transport failed
  long status = 0;       // 0 when no status was read
};

// method is sent upper-cased; GET never carries a body or a Content-Type. A non-empty body
// is sent with every line ending in CR LF (a CR LF after the last line too). Redirects are
// followed. Empty header lines (only spaces) are skipped, others sent unchanged.
HttpResult HttpRequest(std::string_view method, const std::string& url, const std::string& body,
                       const std::string& contentType, const std::string& accept,
                       const std::vector<std::string>& headers = {},
                       std::chrono::milliseconds limit = kHttpRequestLimit);

struct JsonCallResult {
  bool ok = false;  // false also when the reply body is empty
  std::string body;
};

// An HttpRequest with JSON content and accept types; the status is not reported.
JsonCallResult JsonRequest(std::string_view method, const std::string& url, const std::string& body);

// Downloads to target through a temporary name beside it, renamed on success. HTTP error
// statuses fail, and then nothing is left at target or beside it.
bool DownloadFile(const std::string& url, const std::string& target,
                  std::chrono::milliseconds limit = kDownloadLimit);

// The body's bytes as they are sent: each line ends in CR LF, including the last.
std::string CrLfBody(std::string_view body);

}  // namespace kodiva
