#pragma once
// Where the program keeps its data and where it reads its interface from.

#include <string>

namespace kodiva {

// Written into the install folder by the package: that folder is read-only for its users.
inline constexpr const char* kPackageMarker = "installed-from-package";

struct AppFolders {
  std::string appDir;  // data/, exports/, updates/, backups/ (ends in "/")
  std::string uiDir;   // the interface files (ends in "/")
};

// appDirOption: the --app-dir value (empty when not given); installFolder: the
// executable's folder. Given --app-dir, everything lives there; installed from the
// package, the data goes to $XDG_DATA_HOME/kodiva (an absolute XDG_DATA_HOME only, else
// home + "/.local/share/kodiva") and the interface stays in the install folder;
// otherwise everything is in the executable's folder.
AppFolders ResolveAppFolders(const std::string& appDirOption, const std::string& installFolder, bool installed,
                             const std::string& xdgDataHome, const std::string& home);

}  // namespace kodiva
