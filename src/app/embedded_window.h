#pragma once
// The application window: the page in a window of its own, shown by the companion
// library kestro_webview.so from the application folder.

#include <string>

namespace kodiva {

inline constexpr const char* kWebviewLibrary = "kestro_webview.so";
inline constexpr const char* kWebviewEntryPoint = "kestro_run_webview2";

// The window icon in folder (which ends in "/"), first hit wins: ui/app-icon.png,
// ui/app-icon.ico, a .png or .ico beside the executable, then one in ui/ (by name
// order); empty when there is none.
std::string FindIcon(const std::string& folder);

// Shows the window from folder's library and returns true once the user has closed it;
// false when the library is missing, lacks its entry point or could not show the window.
bool RunEmbedded(const std::string& folder, const std::string& title, const std::string& url, int width, int height);

}  // namespace kodiva
