#pragma once
// What a desktop user expects of the application window beyond showing the page:
// other sites in their own browser, downloads saved where they choose, printing.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kodiva::webview {

// appUrl must outlive the view (the entry point keeps it for the window's lifetime).
void AttachDesktopBehaviour(WebKitWebView* view, GtkWindow* window, const std::string* appUrl);

// Opens the url with the desktop's default handler (xdg-open), without waiting for it.
void OpenInUserBrowser(const char* url);

}  // namespace kodiva::webview
