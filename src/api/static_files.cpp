/*
 * Answers from a map guarded by one mutex after checking the disk with stat on each call; contents
 * are handed out as shared pointers, so a text still being sent outlives its replacement.
 */
#include "api/static_files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kodiva {

std::shared_ptr<const std::string> StaticFiles::Read(const std::string& path) {
  struct stat info {};
  std::lock_guard lock(mutex_);
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    files_.erase(path);
    return nullptr;
  }
  std::int64_t modifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  auto size = static_cast<std::uintmax_t>(info.st_size);
  // A new path gets an entry with null content, which fails the next test and forces a read.
  Entry& entry = files_[path];
  if (entry.content && entry.modifiedNs == modifiedNs && entry.size == size) return entry.content;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    files_.erase(path);
    return nullptr;
  }
  std::ostringstream content;
  content << file.rdbuf();
  entry = Entry{modifiedNs, size, std::make_shared<const std::string>(std::move(content).str())};
  return entry.content;
}

}  // namespace kodiva
