#pragma once

#include <string>

namespace kodiva {

// The running executable's full path (empty when it cannot be read).
std::string ExecutablePath();

// The running executable's folder, with a trailing "/" (the current folder when it cannot be read).
std::string ExecutableFolder();

std::string WithTrailingSlash(std::string folder);

}  // namespace kodiva
