#pragma once
// The interface's files kept in memory: each is read from disk once and read again only when
// its modification time or size changes, so an edited or updated interface is served at once.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kodiva {

class StaticFiles {
 public:
  // The file's content, or null when it is not a readable regular file.
  std::shared_ptr<const std::string> Read(const std::string& path);

 private:
  struct Entry {
    std::int64_t modifiedNs = 0;
    std::uintmax_t size = 0;
    std::shared_ptr<const std::string> content;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> files_;
};

}  // namespace kodiva
