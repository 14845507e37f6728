/*
 * Picks the data folder from the option, the package rule or the executable's folder, in that
 * order, then derives the interface folder.
 */
#include "app/app_folders.h"

#include <filesystem>

#include "platform/executable_folder.h"

namespace kodiva {

AppFolders ResolveAppFolders(const std::string& appDirOption, const std::string& installFolder, bool installed,
                             const std::string& xdgDataHome, const std::string& home) {
  std::string appDir = installFolder;
  if (!appDirOption.empty()) {
    // Made absolute because main later changes the working directory to this folder, after which a
    // relative path would point elsewhere.
    appDir = std::filesystem::absolute(appDirOption).lexically_normal().string();
  } else if (installed) {
    std::string dataHome = !xdgDataHome.empty() && xdgDataHome.front() == '/' ? xdgDataHome : home + "/.local/share";
    appDir = WithTrailingSlash(dataHome) + "kodiva";
  }
  appDir = WithTrailingSlash(appDir);
  return {appDir, (installed ? WithTrailingSlash(installFolder) : appDir) + "ui/"};
}

}  // namespace kodiva
