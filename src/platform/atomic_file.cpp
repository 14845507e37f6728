/*
 * Fills a temporary file beside the target and swaps it in by rename. The constructor opens it,
 * Write and WriteAt fill it, and Commit flushes, closes and renames it. An fd_ of 0 or more tells
 * the destructor that an uncommitted file remains to be removed.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kodiva {

namespace {

constexpr std::size_t kWritebackBytes = 8 << 20;

// The reason is read from errno, which is why Commit restores its saved value before calling this.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The process id separates processes and the counter separates writers within one: "a.csv" in
// process 41 gives "a.csv.tmp-41-0", then "a.csv.tmp-41-1".
std::string TemporaryNameBeside(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  return target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sequence++);
}

// A rename changes the folder's entries, so the folder itself needs flushing. A bare file name has
// no parent and means ".".
void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open the folder of", path);
  int rc = fsync(fd);
  close(fd);
  if (rc != 0) Fail("Cannot flush the folder of", path);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target, mode_t mode)
    : target_(std::move(target)), temporary_(TemporaryNameBeside(target_)) {
  fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd_ < 0) Fail("Cannot write", target_);
  // The destructor does not run when a constructor throws, so the file is cleaned up here.
  if (fchmod(fd_, mode) != 0) {  // the umask may have taken bits away; never adds any
    close(fd_);
    unlink(temporary_.c_str());
    Fail("Cannot set the permissions of", target_);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("Cannot write", target_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::size_t>(n);
  }
  // A large file goes to the disk while the rest is still being made, so the flush of
  // Commit waits only for the tail.
  if (written_ - writebackStarted_ >= kWritebackBytes) {
    // Only starts the writeback; its result can be ignored because the fsync in Commit decides.
    // Writes of 3, 3 and 3 MiB trigger it once, at 9.
    sync_file_range(fd_, static_cast<off_t>(writebackStarted_), static_cast<off_t>(written_ - writebackStarted_),
                    SYNC_FILE_RANGE_WRITE);
    writebackStarted_ = written_;
  }
}

// pwrite leaves the file position alone, so a later Write still continues at the end.
void AtomicFileWriter::WriteAt(std::size_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("Cannot write", target_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::size_t>(n);
  }
}

void AtomicFileWriter::Commit() {
  if (fsync(fd_) != 0) Fail("Cannot flush", target_);
  int rc = close(fd_);
  // Cleared even if close failed, so the destructor cannot close a reused descriptor number.
  fd_ = -1;
  if (rc != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    unlink(temporary_.c_str());
    errno = error;
    Fail("Cannot replace", target_);
  }
  // The target is already replaced here, so an exception from this step does not mean the old
  // content remains.
  SyncFolderOf(target_);
}

void WriteFileAtomically(const std::string& target, std::string_view bytes, mode_t mode) {
  AtomicFileWriter writer(target, mode);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace kodiva
