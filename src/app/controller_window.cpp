/*
 * Loads the controller library from the given folder and runs its window through a C entry point,
 * passing the callback as a plain function and a context pointer.
 */
#include "app/controller_window.h"

#include "app/controller_window_entry.h"
#include "app/embedded_window.h"
#include "app/messages.h"
#include "app/shared_library.h"

namespace kodiva {

namespace {

// A C function pointer cannot carry a std::function, so its address travels as context and is cast
// back here.
void CallOpenApplication(void* context) { (*static_cast<const std::function<void()>*>(context))(); }

}  // namespace

std::string ControllerTitle(const std::string& title) { return title + kControllerTitleSuffix; }

std::string ControllerText(const std::string& title, const std::string& url) {
  return title + kControllerActiveAt + url + "\n" + kControllerKeepOpen;
}

bool RunControllerWindow(const std::string& folder, const std::string& title, const std::string& url,
                         const std::function<void()>& openApplication) {
  SharedLibrary library(folder + kControllerLibrary);
  auto* run = library.Entry<RunControllerEntry>(kControllerEntryPoint);
  if (!run) return false;
  std::string icon = FindIcon(folder);
  // The temporary strings live until run returns, which is after the window has closed.
  return run(ControllerTitle(title).c_str(), ControllerText(title, url).c_str(), icon.c_str(), CallOpenApplication,
             const_cast<std::function<void()>*>(&openApplication)) == 1;
}

}  // namespace kodiva
