/*
 * Locates the running program through the Linux link /proc/self/exe; when that cannot be read, the
 * path is empty but the folder falls back to the current directory.
 */
#include "platform/executable_folder.h"

#include <filesystem>

namespace kodiva {

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return WithTrailingSlash(ec ? std::filesystem::current_path().string() : self.parent_path().string());
}

// An empty folder becomes "/".
std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace kodiva
