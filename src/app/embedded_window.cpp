/*
 * Finds an icon and runs the companion library's window, reporting false for each failure so that
 * the caller can fall back to the browser controller.
 */
#include "app/embedded_window.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/shared_library.h"

namespace kodiva {

namespace {

using RunWebview = int(const char* title, const char* url, int width, int height, const char* appFolder,
                       const char* iconPath);

bool IsIconFile(const std::filesystem::path& path) {
  std::error_code ec;
  // The extension match is case-sensitive, so "logo.PNG" does not count; an error while checking
  // the file counts as no icon.
  return std::filesystem::is_regular_file(path, ec) && (path.extension() == ".png" || path.extension() == ".ico");
}

std::string FirstIconIn(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> icons;
  // With ec given, a missing or unreadable folder yields an empty range instead of an exception,
  // and the result is then an empty string.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (IsIconFile(entry.path())) icons.push_back(entry.path());
  if (icons.empty()) return {};
  // Directory order is unspecified, so taking the smallest path gives the same icon on every run.
  return std::min_element(icons.begin(), icons.end())->string();
}

}  // namespace

std::string FindIcon(const std::string& folder) {
  for (const char* preferred : {"ui/app-icon.png", "ui/app-icon.ico"})
    if (IsIconFile(folder + preferred)) return folder + preferred;
  if (std::string beside = FirstIconIn(folder); !beside.empty()) return beside;
  return FirstIconIn(folder + "ui");
}

bool RunEmbedded(const std::string& folder, const std::string& title, const std::string& url, int width, int height) {
  std::string path = folder + kWebviewLibrary;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::string icon = FindIcon(folder);
  SharedLibrary library(path);
  auto* run = library.Entry<RunWebview>(kWebviewEntryPoint);
  if (!run) return false;
  return run(title.c_str(), url.c_str(), width, height, folder.c_str(), icon.c_str()) == 1;
}

}  // namespace kodiva
