/*
 * Judges a navigation by comparing origins as normalised text. DecideNavigation looks at the
 * scheme first, then has OriginOf reduce the target and the application's address to the same
 * form, so that letter case, path or an omitted default port make no difference. An empty string
 * stands for "no valid scheme" or "no origin" throughout.
 */
#include "webview/navigation_policy.h"

#include <algorithm>
#include <cctype>

namespace kodiva::webview {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string SchemeOf(const std::string& url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = Lower(url.substr(0, colon));
  bool valid = std::all_of(scheme.begin(), scheme.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  return valid && std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

}  // namespace

std::string OriginOf(const std::string& url) {
  std::string scheme = SchemeOf(url);
  if (scheme.empty() || url.compare(scheme.size(), 3, "://") != 0) return {};
  std::string rest = url.substr(scheme.size() + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (rest.empty()) return {};
  std::string host = rest, port;
  std::size_t colon = rest.rfind(':');
  // In [::1] the last colon is inside the brackets and starts no port; in [::1]:8080 it follows
  // them and gives 8080.
  if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
  return scheme + "://" + Lower(host) + (port.empty() ? "" : ":" + port);
}

NavigationVerdict DecideNavigation(const std::string& appUrl, const std::string& target, bool userAsked) {
  std::string scheme = SchemeOf(target);
  // Printing frames and downloads the page makes for itself.
  if (scheme == "about" || scheme == "data") return NavigationVerdict::kAllow;
  // A blob address carries its creator's origin after the five characters of "blob:". One from
  // another site is refused even when the user asked, as blob is not an external scheme.
  std::string inner = scheme == "blob" ? target.substr(5) : target;
  std::string origin = OriginOf(inner);
  if (!origin.empty() && origin == OriginOf(appUrl)) return NavigationVerdict::kAllow;
  // Only web and mail addresses leave the window: a file or custom scheme handed to the
  // desktop could start a program.
  bool external = scheme == "http" || scheme == "https" || scheme == "mailto";
  return userAsked && external ? NavigationVerdict::kOpenExternally : NavigationVerdict::kRefuse;
}

}  // namespace kodiva::webview
