/*
 * Reads byte ranges by absolute offset, from a borrowed buffer or a descriptor that FileSource
 * owns from Open to destruction. Both readers return a short count at the end.
 */
#include "suite/backup/sealed_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kodiva {

std::size_t MemorySource::Read(std::uint64_t offset, char* out, std::size_t n) const {
  // Checked first so the subtraction below cannot wrap; with 10 bytes, offset 8 and n 5, count is
  // 2.
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, count);
  return count;
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(Opened{}, fd, static_cast<std::uint64_t>(info.st_size));
}

FileSource::~FileSource() { close(fd_); }

std::size_t FileSource::Read(std::uint64_t offset, char* out, std::size_t n) const {
  std::size_t done = 0;
  while (done < n) {
    // pread leaves the descriptor's own position alone, so reads do not depend on each other;
    // partial reads continue from offset + done.
    ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SealedSourceError(std::string("Cannot read the backup file: ") + std::strerror(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace kodiva
