#pragma once
// Opening a web address in the user's default browser.

#include <string>

namespace kodiva {

// An http(s) address with no control character, double quote, "$", apostrophe or backquote.
bool IsOpenableBrowserUrl(const std::string& url);
// Validates the trimmed address and starts the desktop's opener with it, without a shell
// and without waiting. True once the opener has started.
bool OpenBrowserUrl(const std::string& url);

}  // namespace kodiva
