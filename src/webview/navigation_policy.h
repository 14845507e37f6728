#pragma once
// Which addresses the application window may show itself, and which belong in the
// user's own browser. Pure text rules, so the window code only asks and obeys.

#include <string>

namespace kodiva::webview {

enum class NavigationVerdict {
  kAllow,           // the application itself (or a page-local address): show it in the window
  kOpenExternally,  // a web or mail address elsewhere: hand it to the user's browser
  kRefuse,          // anything else: stay where we are
};

// "scheme://host:port" in lower case, with the scheme's default port filled in;
// empty when the url has no scheme and host.
std::string OriginOf(const std::string& url);

// appUrl is the address the window was opened on. userAsked is true for a followed
// link or a request for a new window; history moves and scripted redirects to another
// site are refused instead of opened, so back and forward never leave the application.
NavigationVerdict DecideNavigation(const std::string& appUrl, const std::string& target, bool userAsked);

}  // namespace kodiva::webview
