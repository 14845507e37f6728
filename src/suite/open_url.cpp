/*
 * Checks that a web address has an accepted form and hands it to xdg-open as a single argument.
 */
#include "suite/open_url.h"

#include "common/text.h"
#include "platform/process.h"

namespace kodiva {

bool IsOpenableBrowserUrl(const std::string& url) {
  std::string lower = ToLower(url);
  if (!lower.starts_with("https://") && !lower.starts_with("http://")) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 32 || c == '"' || c == '$' || c == '\'' || c == '`') return false;
  return true;
}

// The check and the launch use the same trimmed text, and a failed check means nothing is started.
bool OpenBrowserUrl(const std::string& url) {
  std::string trimmed = Trim(url);
  return IsOpenableBrowserUrl(trimmed) && LaunchDetached({"xdg-open", trimmed});
}

}  // namespace kodiva
