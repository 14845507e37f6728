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
// executable's folder. The data goes to --app-dir when given; else, installed from the
// package, to $XDG_DATA_HOME/kodiva (an absolute XDG_DATA_HOME only, else home +
// "/.local/share/kodiva"); else to the executable's folder. An installed program reads
// its interface from the install folder, any other from the data folder's ui/.
AppFolders ResolveAppFolders(const std::string& appDirOption, const std::string& installFolder, bool installed,
                             const std::string& xdgDataHome, const std::string& home);

}  // namespace kodiva
