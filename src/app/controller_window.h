#pragma once
// The controller window that keeps the program running beside the user's browser. Its
// GTK side lives in kodiva_controller.so, loaded only when needed, so the head-less
// server never maps GTK.

#include <functional>
#include <string>

namespace kodiva {

inline constexpr const char* kControllerLibrary = "kodiva_controller.so";
inline constexpr const char* kControllerEntryPoint = "kodiva_run_controller";

// The controller's title and its text (shared by the window and the console controller).
std::string ControllerTitle(const std::string& title);
std::string ControllerText(const std::string& title, const std::string& url);

// Shows the window from folder's library: openApplication runs once when it appears and
// again on its first button. Returns true once the user has quit through the window (or
// SIGTERM/SIGINT closed it); false when there is no library or no display.
bool RunControllerWindow(const std::string& folder, const std::string& title, const std::string& url,
                         const std::function<void()>& openApplication);

}  // namespace kodiva
